/*
 * Drives the real host window for tests the way a user would. start() writes the sample folder
 * into a fresh temporary folder, then builds and shows the window; stop() closes every open image
 * and deletes the window, so a test runs start(), its steps, then stop(). The finders walk the
 * live widget lists: browser tiles are matched by file name, strip tiles and view frames by full
 * path. The click helpers send QTest mouse events at point (5, 5) inside a tile. Static helpers
 * read images, repeat the model's dye and orientation with OpenCV, measure pictures and read back
 * the message-box test log.
 */
#include "zvhostfixture.h"

#include "ZVControlInterface.h"
#include "ZVFileThumbnail.h"
#include "ZVGlobalClass.h"
#include "ZVHostSample.h"
#include "ZVHostWindow.h"
#include "ZVImageDye.h"
#include "ZVImgCore.h"
#include "ZVImgDrawFrame.h"
#include "ZVImgMgr.h"
#include "ZVImgStackedWidget.h"
#include "ZVImgUIMgrEx.h"
#include "ZVMessageBox.h"
#include "ZVThumbnail.h"
#include "ZVThumbnailFrame.h"
#include "ZVThumbnailList.h"
#include "ZVThumbnailScrollArea.h"
#include "zvwidgettest.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QStandardPaths>
#include <QtTest>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

ZVHostFixture::ZVHostFixture() = default;

ZVHostFixture::~ZVHostFixture()
{
    // stop() returns at once when no window exists, so destruction does nothing more after an
    // explicit stop() or after a start() that failed before the window was made.
    stop();
}

bool ZVHostFixture::start(QString* why)
{
    // Switched on before anything else, so message boxes raised while the window is built already
    // go through test mode.
    ZVMessageBox::SetTestMode(true);
    // Every run starts from no configuration (panel profiles, calibrations, favourites): the
    // folder is the test's own.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    // The folder is wiped only when ZV_TEST_MODE is set and the location resolves; without the
    // variable the configuration folder is left as it is.
    if (!config.isEmpty() && qEnvironmentVariableIsSet("ZV_TEST_MODE"))
        QDir(config).removeRecursively();
    // Each start() replaces the temporary folder; any previous one is removed with its contents
    // when the unique_ptr drops it.
    m_pDir.reset(new QTemporaryDir);
    if (!m_pDir->isValid()) {
        *why = QStringLiteral("no temporary folder");
        return false;
    }
    QString error;
    if (!ZVHostSample::Write(sampleFolder(), &error)) {
        *why = error;
        return false;
    }
    // m_pWindow is a QPointer, so it reads null as soon as the window is deleted, whoever deletes
    // it; window() and stop() rely on that.
    m_pWindow = new ZVHostWindow;
    // The same room at every resolution: 1600 x 1000 at 96 DPI.
    m_pWindow->resize(ZVGlobalClass::GetDpiTransfer(1600), ZVGlobalClass::GetDpiTransfer(1000));
    if (!ZVTest::showAndWait(m_pWindow)) {
        *why = QStringLiteral("the window was never shown");
        return false;
    }
    return true;
}

void ZVHostFixture::stop()
{
    if (!m_pWindow)
        return;
    // Open images are closed while the window still exists; the delete that follows clears
    // m_pWindow through the QPointer, so a second stop() returns early.
    ZVGetThumbnailList()->closeAllImage();
    delete m_pWindow.data();
}

ZVHostWindow* ZVHostFixture::window() const
{
    return m_pWindow.data();
}

QString ZVHostFixture::sampleFolder() const
{
    // Precondition: start() has created m_pDir; before that the pointer is null.
    return m_pDir->filePath(QStringLiteral("sample"));
}

QString ZVHostFixture::samplePath(const QString& name) const
{
    return QDir(sampleFolder()).filePath(name);
}

QString ZVHostFixture::scratch(const QString& name) const
{
    const QString path = m_pDir->filePath(name);
    // mkpath also succeeds for an existing folder, so repeated calls with the same name return the
    // same folder and keep its files.
    QDir().mkpath(path);
    return path;
}

QString ZVHostFixture::tempImageFolder()
{
    return ZVGlobalClass::GetStandardPathFolder(QStandardPaths::AppConfigLocation, QStringLiteral("/TempImage/"));
}

QStringList ZVHostFixture::tempImageFiles()
{
    // Hidden files are listed too, so a leftover dot-file also makes the list non-empty.
    return QDir(tempImageFolder()).entryList(QDir::Files | QDir::Hidden);
}

ZVThumbnailScrollArea* ZVHostFixture::grid() const
{
    return m_pWindow->GetFileThumbnail()->GetThumbnailScrollArea();
}

bool ZVHostFixture::openFolder(const QString& folder, int expected, QString* why)
{
    m_pWindow->OpenFolder(folder);
    ZVThumbnailScrollArea* area = grid();
    QElapsedTimer clock;
    clock.start();
    // Polls every 20 ms for up to 60 s; qWait keeps the event loop running so the thumbnails can
    // load in the meantime.
    while (clock.elapsed() < 60000) {
        // Both conditions must hold: loading has finished and there are at least @p expected
        // tiles, so surplus tiles still pass. With 3 of 5 tiles loaded after the minute, @p why
        // reads "3 of 5 tiles after a minute".
        if (area->IsLoadFinished() && area->GetThumbnailList().size() >= expected)
            return true;
        QTest::qWait(20);
    }
    *why = QStringLiteral("%1 of %2 tiles after a minute").arg(area->GetThumbnailList().size()).arg(expected);
    return false;
}

ZVThumbnail* ZVHostFixture::browserTile(const QString& name) const
{
    for (ZVThumbnail* tile : grid()->GetThumbnailList()) {
        // Only the file name is compared, so the first tile in grid order with that name wins.
        if (QFileInfo(tile->GetPath()).fileName() == name)
            return tile;
    }
    return nullptr;
}

ZVThumbnailFrame* ZVHostFixture::stripTile(const QString& path) const
{
    for (ZVThumbnailFrame* tile : ZVGetThumbnailList()->GetImageThumbnails()) {
        // The full path must match exactly, unlike browserTile().
        if (tile->GetImagePath() == path)
            return tile;
    }
    return nullptr;
}

bool ZVHostFixture::openView(const QString& name, QString* why)
{
    ZVThumbnail* tile = browserTile(name);
    if (!tile) {
        *why = QStringLiteral("no browser tile %1").arg(name);
        return false;
    }
    const QString path = tile->GetPath();
    // The double-click happens only when the file is not yet in the strip, so calling openView()
    // again on an open file just clicks its strip tile again.
    if (!stripTile(path))
        QTest::mouseDClick(tile, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    if (!stripTile(path)) {
        *why = QStringLiteral("%1 did not join the strip").arg(name);
        return false;
    }
    // frameOf() is asked right after the click; it can find the frame because clickStripTile()
    // runs the event loop once.
    if (!clickStripTile(path) || !frameOf(path)) {
        *why = QStringLiteral("%1 opened no view").arg(name);
        return false;
    }
    return true;
}

bool ZVHostFixture::clickStripTile(const QString& path)
{
    // A missing strip tile yields null, which the overload turns into false.
    return clickStripTile(stripTile(path));
}

bool ZVHostFixture::clickStripTile(ZVThumbnailFrame* tile)
{
    if (!tile)
        return false;
    // Scrolled into view first, so the click at (5, 5) lands on a visible tile.
    ZVGetThumbnailList()->ensureWidgetVisible(tile);
    QTest::mouseClick(tile, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // Widgets placed by the click show from the event loop, as after a user's click.
    QCoreApplication::processEvents();
    return true;
}

bool ZVHostFixture::selectTiles(const QStringList& names)
{
    for (int i = 0; i < names.size(); ++i) {
        ZVThumbnail* tile = browserTile(names.at(i));
        // Stops at the first unknown name and returns false; the clicks already sent stay done.
        if (!tile)
            return false;
        grid()->ensureWidgetVisible(tile);
        // Only the first click is plain; every later one carries Ctrl.
        QTest::mouseClick(tile, Qt::LeftButton, i == 0 ? Qt::NoModifier : Qt::ControlModifier, QPoint(5, 5));
    }
    // Only the counts are compared: three names and three selected tiles give true.
    return grid()->GetSelectedThumbnailList().size() == names.size();
}

ZVImgDrawFrame* ZVHostFixture::frameOf(const QString& path) const
{
    for (ZVImgDrawFrame* frame : m_pWindow->GetImageFrames()) {
        ZVImgMgr* mgr = frame->GetImageManager();
        // Frames without a manager or model are skipped, and the path must match exactly.
        if (mgr && mgr->m_pImgCore && mgr->m_pImgCore->m_strFilePath == path)
            return frame;
    }
    return nullptr;
}

ZVImgMgr* ZVHostFixture::activeManager() const
{
    return ZVImgGetImageStack()->GetCurImgMgr();
}

cv::Mat ZVHostFixture::activePixels() const
{
    ZVImgMgr* mgr = activeManager();
    // An empty Mat is returned when there is no active manager, no model, or BeforeDealing()
    // fails.
    if (!mgr || !mgr->m_pImgCore || !mgr->m_pImgCore->BeforeDealing())
        return cv::Mat();
    // The clone gives the caller its own copy, so later edits to the shared static working image
    // do not change it.
    return ZVImgCore::s_curImg.clone();
}

bool ZVHostFixture::trigger(const QString& name)
{
    QAction* action = m_pWindow->GetAction(name);
    // Returns false for an unknown or disabled action, so a test can tell an unavailable command
    // from one that ran.
    if (!action || !action->isEnabled())
        return false;
    action->trigger();
    return true;
}

QWidget* ZVHostFixture::imagePanel(const QString& controlName) const
{
    // qAsConst keeps the loop from detaching the list; the first plug-in with a matching name
    // wins.
    for (ZVControlInterface* plugin : qAsConst(ZVImgUIMgrEx::GetInstance()->m_lstControlPlugins)) {
        if (plugin->GetControlUIInformation().controlName == controlName)
            return plugin->GetControlUI();
    }
    return nullptr;
}

QPushButton* ZVHostFixture::imagePanelButton(const QString& controlName, const QString& name) const
{
    QWidget* panel = imagePanel(controlName);
    // findChild searches all descendants by object name, so the button may sit in a nested layout
    // widget.
    return panel ? panel->findChild<QPushButton*>(name) : nullptr;
}

QWidget* ZVHostFixture::measurePanel(const QString& controlName) const
{
    for (ZVControlInterface* plugin : m_pWindow->GetMeasurePlugins()) {
        if (plugin->GetControlUIInformation().controlName == controlName)
            return plugin->GetControlUI();
    }
    return nullptr;
}

cv::Mat ZVHostFixture::readImage(const QString& path)
{
    // IMREAD_UNCHANGED keeps 16-bit depth and any alpha channel; an unreadable file gives an empty
    // Mat.
    return cv::imread(path.toStdString(), cv::IMREAD_UNCHANGED);
}

cv::Mat ZVHostFixture::dyed(const cv::Mat& image, int r, int g, int b)
{
    // Dye gets a private copy, so whatever it does to its source never reaches the caller's image.
    cv::Mat source = image.clone();
    cv::Mat out;
    ZVImageDye::Dye(source, out, r, g, b, false, false);
    return out;
}

cv::Mat ZVHostFixture::oriented(const cv::Mat& image, int flip)
{
    cv::Mat out;
    // Code 2 turns the image; every other value goes to cv::flip, where 0 mirrors top to bottom, 1
    // left to right and -1 both.
    if (flip == 2)
        cv::rotate(image, out, cv::ROTATE_90_CLOCKWISE);
    else
        cv::flip(image, out, flip);
    return out;
}

QString ZVHostFixture::render(const QString& name, const QImage& image) const
{
    QString folder = qEnvironmentVariable("ZVHOST_RENDER_DIR");
    if (folder.isEmpty())
        folder = scratch(QStringLiteral("render"));
    // With name "main" and QT_FONT_DPI=144 the file is zvhost_main_144dpi.png; when QT_FONT_DPI is
    // unset it reads 0, giving zvhost_main_0dpi.png.
    const QString path = QDir(folder).filePath(
        QStringLiteral("zvhost_%1_%2dpi.png").arg(name).arg(qEnvironmentVariableIntValue("QT_FONT_DPI")));
    image.save(path);
    return path;
}

int ZVHostFixture::greySpread(const QImage& image, const QRect& rect)
{
    const QImage grey = image.copy(rect).convertToFormat(QImage::Format_Grayscale8);
    // A rectangle wholly outside the image gives a null copy and a spread of 0.
    if (grey.isNull())
        return 0;
    int low = 255;
    int high = 0;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x) {
            low = std::min<int>(low, row[x]);
            high = std::max<int>(high, row[x]);
        }
    }
    // The full range between darkest and brightest: grey levels 30 and 200 give 170, and any
    // single-colour area gives 0.
    return high - low;
}

QStringList ZVHostFixture::messages(int kind)
{
    QStringList texts;
    for (const _tagZVMESSAGE_CALL& call : ZVMessageBox::GetTestLog()) {
        if (call.kind != kind)
            continue;
        // A call with title "Save" and text "Failed" gives "Save / Failed"; with an empty title,
        // just "Failed".
        texts << (call.title.isEmpty() ? call.text : call.title + QStringLiteral(" / ") + call.text);
    }
    return texts;
}

void ZVHostFixture::clearMessages()
{
    // Both are cleared, so answers queued for one step cannot answer questions asked in the next.
    ZVMessageBox::ClearTestLog();
    ZVMessageBox::ClearTestAnswers();
}
