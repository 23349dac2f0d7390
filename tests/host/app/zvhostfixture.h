#ifndef ZVHOSTFIXTURE_H
#define ZVHOSTFIXTURE_H

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <opencv2/core.hpp>

#include <memory>

class QAction;
class QImage;
class QRect;
class QPushButton;
class ZVHostWindow;
class ZVImgDrawFrame;
class ZVImgMgr;
class ZVThumbnail;
class ZVThumbnailFrame;
class ZVThumbnailScrollArea;

// The host as a user meets it: the real window with every plug-in of the build, the sample
// folder written into a temporary folder, and the steps a user takes (open the folder,
// double-click pictures, click strip tiles, press buttons). Questions and messages go through
// the message boxes' test mode.
class ZVHostFixture
{
public:
    ZVHostFixture();
    ~ZVHostFixture();

    // Writes the sample, builds the window and shows it; returns false with @p why on failure.
    bool start(QString* why);
    // Closes every view without a question and deletes the window.
    void stop();

    // Returns the window, or null before start() and after stop().
    ZVHostWindow* window() const;
    // Returns the sample folder.
    QString sampleFolder() const;
    // Returns the path of the sample file @p name.
    QString samplePath(const QString& name) const;
    // Returns a folder of its own below the temporary folder, made on first use.
    QString scratch(const QString& name) const;
    // Returns the temporary-image folder of the image models.
    static QString tempImageFolder();
    // Returns the files in the temporary-image folder.
    static QStringList tempImageFiles();

    // Opens @p folder through the window and waits until every entry has its tile.
    bool openFolder(const QString& folder, int expected, QString* why);
    // Returns the grid of the folder browser.
    ZVThumbnailScrollArea* grid() const;
    // Returns the browser tile of the file @p name (its file name), or null.
    ZVThumbnail* browserTile(const QString& name) const;
    // Returns the strip tile of the file @p path, or null.
    ZVThumbnailFrame* stripTile(const QString& path) const;
    // Double-clicks the browser tile @p name (it joins the strip), then clicks its strip tile
    // (it opens as a view); returns false with @p why when no view came.
    bool openView(const QString& name, QString* why);
    // Clicks the strip tile of the file @p path.
    bool clickStripTile(const QString& path);
    // Clicks the strip tile @p tile.
    bool clickStripTile(ZVThumbnailFrame* tile);
    // Selects the browser tiles @p names: a click on the first, Ctrl-clicks on the others.
    bool selectTiles(const QStringList& names);
    // Returns the frame of the view of @p path, or null.
    ZVImgDrawFrame* frameOf(const QString& path) const;
    // Returns the per-image manager of the active view, or null.
    ZVImgMgr* activeManager() const;
    // Returns the image of the active view's model as its working image holds it.
    cv::Mat activePixels() const;
    // Triggers the window's action @p name.
    bool trigger(const QString& name);
    // Returns the push button @p name inside the panel of the image plug-in @p controlName.
    QPushButton* imagePanelButton(const QString& controlName, const QString& name) const;
    // Returns the panel of the image plug-in @p controlName, or null.
    QWidget* imagePanel(const QString& controlName) const;
    // Returns the panel of the measurement plug-in @p controlName, or null.
    QWidget* measurePanel(const QString& controlName) const;

    // Returns the image file @p path as stored (depth and channels unchanged).
    static cv::Mat readImage(const QString& path);
    // Returns @p image dyed with (@p r, @p g, @p b) as the model dyes it.
    static cv::Mat dyed(const cv::Mat& image, int r, int g, int b);
    // Returns @p image turned a quarter clockwise (@p flip 2) or flipped with the cv::flip code
    // @p flip, as the model turns and mirrors its committed image.
    static cv::Mat oriented(const cv::Mat& image, int flip);
    // Saves @p image as "zvhost_<name>_<dpi>dpi.png" into ZVHOST_RENDER_DIR, or into a scratch
    // folder when it is not set; returns the file's path.
    QString render(const QString& name, const QImage& image) const;
    // Returns the spread of grey levels in @p rect of @p image: 0 for a flat area.
    static int greySpread(const QImage& image, const QRect& rect);

    // Returns the texts of the recorded message boxes of @p kind ("Warning / text"), oldest first.
    static QStringList messages(int kind);
    // Forgets the recorded messages and queued answers.
    static void clearMessages();

private:
    std::unique_ptr<QTemporaryDir> m_pDir;
    QPointer<ZVHostWindow> m_pWindow;
};

#endif // ZVHOSTFIXTURE_H
