/*
 * Tests ZVThumbnailFrame tiles and the ZVImageRenameDlg dialog. For tiles, they cover keys drawn
 * from a static counter, the buttons each type gets, and the shared highlight pointer
 * s_pActiveThumbnail, which styles the tile's parent frame. They also cover click and double-click
 * signals, the order of the select button's reports, and renaming files on disk. Tiles are built
 * inside a frame named as the style sheets expect, as the strip builds them. init gives each test
 * a fresh temporary folder and hidden select buttons. cleanup undoes the global state that single
 * tests change and checks that every queued modal action has run.
 */
#include "ZVImageRenameDlg.h"
#include "ZVThumbnailFrame.h"
#include "stripfakes.h"
#include "zvmessagelog.h"
#include "zvtest.h"
#include "zvwidgettest.h"

#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace
{
// Style sheets the tile is expected to set on its parent frame: active, hovered and plain.
const QString c_styleActive = QStringLiteral("#ZVThumbnailBackgroundFrame{background: rgb(170, 170, 170);}");
const QString c_styleHover = QStringLiteral(
    "#ZVThumbnailBackgroundFrame{background: qlineargradient(spread:pad, x1:0, y1:0, x2:0, y2:1, "
    "stop:0 rgba(203, 207, 213, 255), stop:1 rgba(220, 220, 220, 255));}");
const QString c_stylePlain = QStringLiteral("#ZVThumbnailBackgroundFrame{background: none;}");

// A solid fill makes palette texture comparisons exact, pixel for pixel.
QPixmap picture(int width, int height, const QColor& colour)
{
    QPixmap pixmap(width, height);
    pixmap.fill(colour);
    return pixmap;
}

// A tile in its background frame, as the strip makes them.
struct FramedTile
{
    QFrame* frame = nullptr;
    ZVThumbnailFrame* tile = nullptr;
};

// The frame's object name must match the selector in the style constants, or no highlight style
// would apply. The 10-pixel margins are the ones checkRestylesButton measures against.
FramedTile framedTile(QWidget* host, const QString& path, int type, int count = 0,
                      const QPixmap& pixmap = picture(88, 66, QColor(40, 140, 220)))
{
    FramedTile t;
    t.frame = new QFrame(host);
    t.frame->setObjectName(QStringLiteral("ZVThumbnailBackgroundFrame"));
    t.tile = new ZVThumbnailFrame(path, pixmap, type, count, t.frame);
    auto* layout = new QHBoxLayout(t.frame);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(t.tile);
    return t;
}

// Returns the path only if the file was created and exactly one byte was written. An empty result
// marks failure, which callers check with QVERIFY.
QString touch(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1 ? path : QString();
}
} // namespace

class tst_ZVThumbnailFrame : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void keys();
    void types_data();
    void types();
    void highlightHandOver();
    void destroyedTileLeavesHighlight();
    void parentlessTile();
    void clicks_data();
    void clicks();
    void doubleClicks_data();
    void doubleClicks();
    void checkOpensBeforeReporting();
    void checkRestylesButton();
    void rename_data();
    void rename();
    void renameDialogForm();
    void renameDialogRun_data();
    void renameDialogRun();

private:
    QScopedPointer<QTemporaryDir> m_dir;
};

void tst_ZVThumbnailFrame::init()
{
    // A new folder per test keeps rename rows from seeing each other's files.
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    // s_selectButtonHide is static and outlives a test, and two tests set it to false, so it is
    // reset here.
    ZVThumbnailFrame::s_selectButtonHide = true;
}

void tst_ZVThumbnailFrame::cleanup()
{
    // Clears the application style sheet set by checkRestylesButton and the file URL handler set
    // by doubleClicks.
    qApp->setStyleSheet(QString());
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(ZVTest::pendingModalActions(), 0);
}

void tst_ZVThumbnailFrame::keys()
{
    QWidget host;
    ZVThumbnailFrame* a = framedTile(&host, QStringLiteral("/data/a.tif"), ZVThumbnailFrame::ImageThumbnail).tile;
    ZVThumbnailFrame* b = framedTile(&host, QStringLiteral("/data/b.tif"), ZVThumbnailFrame::ImageThumbnail).tile;
    // The counter is static and shared by all tests, so expected keys are taken relative to its
    // value once both tiles exist. Opening a gives n+1, opening b gives n+2, and reopening a gives
    // n+3 rather than its old key.
    const int n = ZVThumbnailFrame::s_openedImgNum;
    QCOMPARE(a->GetImageKey(), -1);
    QVERIFY(!a->IsImageOpened());

    a->SetImageOpenedState(true);
    QCOMPARE(a->GetImageKey(), n + 1);
    QVERIFY(a->IsImageOpened());
    b->SetImageOpenedState(true);
    QCOMPARE(b->GetImageKey(), n + 2);

    // Closing keeps the old key until the next opening replaces it with a new one.
    a->SetImageOpenedState(false);
    QVERIFY(!a->IsImageOpened());
    QCOMPARE(a->GetImageKey(), n + 1);
    a->SetImageOpenedState(true);
    QCOMPARE(a->GetImageKey(), n + 3);
    QCOMPARE(ZVThumbnailFrame::s_openedImgNum, n + 3);
}

void tst_ZVThumbnailFrame::types_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("buttonText");

    // Rows are type, count, opened state, expected button name and button text. Only the image
    // type starts closed; the capture group shows its count on its button; type 7 gets no button
    // at all.
    QTest::newRow("0 image") << 0 << 0 << false << "pushButtonSelectThumbnail" << "";
    QTest::newRow("1 capture group of 12") << 1 << 12 << true << "pushButtonContinueCapture" << "12";
    QTest::newRow("2 video") << 2 << 0 << true << "pushButtonVideo" << "";
    QTest::newRow("7 unknown") << 7 << 0 << true << "" << "";
}

void tst_ZVThumbnailFrame::types()
{
    QFETCH(int, type);
    QFETCH(int, count);
    QFETCH(bool, opened);
    QFETCH(QString, button);
    QFETCH(QString, buttonText);

    QWidget host;
    // Spaces, a hash and "%20" check that the tool tip and the path are kept verbatim, with
    // nothing URL-decoded.
    const QString path = QStringLiteral("/data/run 7/a#1 %20 Zelle.tif");
    const QPixmap pixmap = picture(88, 50, QColor(200, 30, 60));
    ZVThumbnailFrame* tile = framedTile(&host, path, type, count, pixmap).tile;

    QCOMPARE(tile->IsImageOpened(), opened);
    QCOMPARE(tile->GetImageKey(), -1);
    QCOMPARE(tile->GetThumbnailType(), type);
    QCOMPARE(tile->GetCaptureCount(), count);
    QCOMPARE(tile->toolTip(), path);
    QCOMPARE(tile->GetImagePath(), path);
    QCOMPARE(tile->size(), QSize(88, 50));
    // Equal minimum and maximum mean the tile is fixed at the pixmap's size.
    QCOMPARE(tile->minimumSize(), tile->maximumSize());
    QCOMPARE(tile->GetPixmapWidth(), 88);
    QVERIFY(tile->autoFillBackground());
    // The picture must be the window brush texture in the inactive group as well as in the current
    // one.
    QCOMPARE(tile->palette().brush(QPalette::Window).texture().toImage(), pixmap.toImage());
    QCOMPARE(tile->palette().brush(QPalette::Inactive, QPalette::Window).texture().toImage(), pixmap.toImage());

    // Building the interface again restores the picture and adds no second set of buttons.
    {
        // The message log catches layout warnings, such as a second layout being set on the tile.
        // The 10x10 background set first checks that initUI restores the tile's 88x50 size.
        ZVTest::MessageLog messages;
        tile->setBackgroundImage(picture(10, 10, Qt::black));
        tile->initUI();
        QVERIFY(messages.layoutWarnings().isEmpty());
        QCOMPARE(tile->size(), QSize(88, 50));
    }
    const QList<QPushButton*> buttons = tile->findChildren<QPushButton*>();
    if (button.isEmpty()) {
        QVERIFY(buttons.isEmpty());
        QVERIFY(!tile->GetSelectButton());
        return;
    }
    QCOMPARE(buttons.size(), 1);
    QPushButton* b = buttons.first();
    QCOMPARE(b->objectName(), button);
    QCOMPARE(b->text(), buttonText);
    // An image tile's select button is checkable, fixed at 20x20 and hidden, because init hid
    // select buttons, and its signals are live. Other types' buttons have their signals blocked.
    if (type == ZVThumbnailFrame::ImageThumbnail) {
        QCOMPARE(tile->GetSelectButton(), b);
        QVERIFY(b->isCheckable());
        QCOMPARE(b->size(), QSize(20, 20));
        QCOMPARE(b->minimumSize(), b->maximumSize());
        QVERIFY(b->isHidden());
        QVERIFY(!b->signalsBlocked());
    } else {
        QVERIFY(!tile->GetSelectButton());
        QCOMPARE(b->styleSheet(), QStringLiteral("icon-size: 30px 30px;"));
        QVERIFY(b->signalsBlocked());
    }
}

void tst_ZVThumbnailFrame::highlightHandOver()
{
    QWidget host;
    // Each new tile takes the highlight from the previous one, so a goes plain as soon as b
    // exists.
    const FramedTile a = framedTile(&host, QStringLiteral("/data/a.tif"), ZVThumbnailFrame::ImageThumbnail);
    QCOMPARE(ZVThumbnailFrame::s_pActiveThumbnail, a.tile);
    QCOMPARE(a.frame->styleSheet(), c_styleActive);

    const FramedTile b = framedTile(&host, QStringLiteral("/data/clip.avi"), ZVThumbnailFrame::VideoThumbnail);
    QCOMPARE(ZVThumbnailFrame::s_pActiveThumbnail, b.tile);
    QCOMPARE(a.frame->styleSheet(), c_stylePlain);
    QCOMPARE(b.frame->styleSheet(), c_styleActive);

    // Hovering gives the hover style whether or not the tile is active. Leaving restores that
    // tile's own state: plain for a, active for b.
    QEvent enter(QEvent::Enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(a.tile, &enter);
    QCOMPARE(a.frame->styleSheet(), c_styleHover);
    QApplication::sendEvent(a.tile, &leave);
    QCOMPARE(a.frame->styleSheet(), c_stylePlain);
    QApplication::sendEvent(b.tile, &enter);
    QCOMPARE(b.frame->styleSheet(), c_styleHover);
    QApplication::sendEvent(b.tile, &leave);
    QCOMPARE(b.frame->styleSheet(), c_styleActive);

    a.tile->activateThumbnail();
    QCOMPARE(ZVThumbnailFrame::s_pActiveThumbnail, a.tile);
    QCOMPARE(a.frame->styleSheet(), c_styleActive);
    QCOMPARE(b.frame->styleSheet(), c_stylePlain);

    // Deactivating clears the shared pointer instead of passing the highlight to another tile.
    a.tile->deactivateThumbnail();
    QVERIFY(!ZVThumbnailFrame::s_pActiveThumbnail);
    QCOMPARE(a.frame->styleSheet(), c_stylePlain);
}

void tst_ZVThumbnailFrame::destroyedTileLeavesHighlight()
{
    QWidget host;
    const FramedTile a = framedTile(&host, QStringLiteral("/data/a.tif"), ZVThumbnailFrame::ImageThumbnail);
    const FramedTile b = framedTile(&host, QStringLiteral("/data/b.tif"), ZVThumbnailFrame::ImageThumbnail);
    // Deleting the frame also deletes its child tile. Losing the inactive a leaves b highlighted;
    // losing the active b must clear the pointer, so that c's hand-over later touches no freed
    // tile.
    delete a.frame;
    QCOMPARE(ZVThumbnailFrame::s_pActiveThumbnail, b.tile);
    delete b.frame;
    QVERIFY(!ZVThumbnailFrame::s_pActiveThumbnail);

    // A later tile hands over from nothing, touching no freed tile.
    const FramedTile c = framedTile(&host, QStringLiteral("/data/c.tif"), ZVThumbnailFrame::ImageThumbnail);
    QCOMPARE(ZVThumbnailFrame::s_pActiveThumbnail, c.tile);
}

void tst_ZVThumbnailFrame::parentlessTile()
{
    QWidget host;
    const FramedTile a = framedTile(&host, QStringLiteral("/data/a.tif"), ZVThumbnailFrame::ImageThumbnail);
    // A tile without a parent still takes the highlight, but it has no frame to style. a's frame
    // turns plain and the loose tile's own style sheet stays empty. Hover and click on it must
    // cope with the missing frame.
    QScopedPointer<ZVThumbnailFrame> loose(
        new ZVThumbnailFrame(QStringLiteral("/data/b.tif"), picture(40, 30, Qt::red), 0, 0, nullptr));
    QCOMPARE(ZVThumbnailFrame::s_pActiveThumbnail, loose.data());
    QCOMPARE(a.frame->styleSheet(), c_stylePlain);
    QVERIFY(loose->styleSheet().isEmpty());

    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(loose.data(), &enter);
    QTest::mouseClick(loose.data(), Qt::LeftButton);
    a.tile->activateThumbnail();
    QCOMPARE(a.frame->styleSheet(), c_styleActive);
    // Destroying the loose tile after a took the highlight leaves a highlighted.
    loose.reset();
    QCOMPARE(ZVThumbnailFrame::s_pActiveThumbnail, a.tile);
}

void tst_ZVThumbnailFrame::clicks_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("views");
    QTest::addColumn<int>("menus");

    // Only a left click on an image tile requests its view. A right or middle click on any type
    // asks for the menu. A left click on a capture group or video does neither.
    QTest::newRow("image, left") << 0 << int(Qt::LeftButton) << 1 << 0;
    QTest::newRow("image, right") << 0 << int(Qt::RightButton) << 0 << 1;
    QTest::newRow("image, middle") << 0 << int(Qt::MiddleButton) << 0 << 1;
    QTest::newRow("capture group, left") << 1 << int(Qt::LeftButton) << 0 << 0;
    QTest::newRow("capture group, right") << 1 << int(Qt::RightButton) << 0 << 1;
    QTest::newRow("video, left") << 2 << int(Qt::LeftButton) << 0 << 0;
    QTest::newRow("video, right") << 2 << int(Qt::RightButton) << 0 << 1;
}

void tst_ZVThumbnailFrame::clicks()
{
    QFETCH(int, type);
    QFETCH(int, button);
    QFETCH(int, views);
    QFETCH(int, menus);

    QWidget host;
    // The second tile is made after t, so t starts inactive; every click row expects t to end up
    // highlighted.
    const FramedTile t = framedTile(&host, QStringLiteral("/data/x.tif"), type, type == 1 ? 3 : 0);
    framedTile(&host, QStringLiteral("/data/other.tif"), ZVThumbnailFrame::ImageThumbnail);
    QVERIFY(ZVThumbnailFrame::s_pActiveThumbnail != t.tile);
    QSignalSpy viewSpy(t.tile, SIGNAL(sglSetCurrentView(QObject*)));
    QSignalSpy menuSpy(t.tile, SIGNAL(sglShowMenu(QPoint,QObject*)));
    QSignalSpy folderSpy(t.tile, SIGNAL(sglShowFileThumbnail(QString)));
    QVERIFY(viewSpy.isValid() && menuSpy.isValid() && folderSpy.isValid());

    // The cursor is read back after it is set, since the platform may place it elsewhere. The menu
    // signal must carry the cursor position, not the click point.
    QCursor::setPos(QPoint(321, 123));
    const QPoint cursor = QCursor::pos();
    QTest::mouseClick(t.tile, Qt::MouseButton(button), Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(viewSpy.count(), views);
    if (views)
        QCOMPARE(viewSpy.first().at(0).value<QObject*>(), static_cast<QObject*>(t.tile));
    QCOMPARE(menuSpy.count(), menus);
    if (menus) {
        QCOMPARE(menuSpy.first().at(0).toPoint(), cursor);
        QCOMPARE(menuSpy.first().at(1).value<QObject*>(), static_cast<QObject*>(t.tile));
    }
    QCOMPARE(folderSpy.count(), 0);
    QCOMPARE(ZVThumbnailFrame::s_pActiveThumbnail, t.tile);
    QCOMPARE(t.frame->styleSheet(), c_styleActive);
}

void tst_ZVThumbnailFrame::doubleClicks_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("onButton");
    QTest::addColumn<int>("views");
    QTest::addColumn<int>("folders");
    QTest::addColumn<int>("urls");

    // Rows are type, whether the button is the target, and the expected counts of view requests,
    // folder requests and opened URLs. An image sends its view request twice, once for the click
    // and once for the double-click. A capture group opens its folder and a video opens its file,
    // on the tile or on its button.
    QTest::newRow("image: its click repeats") << 0 << false << 2 << 0 << 0;
    QTest::newRow("capture group") << 1 << false << 0 << 1 << 0;
    QTest::newRow("capture group, on its button") << 1 << true << 0 << 1 << 0;
    QTest::newRow("video") << 2 << false << 0 << 0 << 1;
    QTest::newRow("video, on its button") << 2 << true << 0 << 0 << 1;
}

void tst_ZVThumbnailFrame::doubleClicks()
{
    QFETCH(int, type);
    QFETCH(bool, onButton);
    QFETCH(int, views);
    QFETCH(int, folders);
    QFETCH(int, urls);

    ZVTest::UrlCatcher catcher;
    // The catcher takes every file URL that QDesktopServices::openUrl is given, so nothing is
    // launched; cleanup removes it.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    QWidget host;
    // A hash, a percent sign and a non-ASCII letter check that the folder path and the file URL
    // pass through unmangled.
    const QString folder = m_dir->filePath(QStringLiteral("Run #4 100% Ölbad"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + (type == 2 ? QStringLiteral("/clip.avi") : QStringLiteral("/cap_0001.tif"));
    const FramedTile t = framedTile(&host, path, type, type == 1 ? 12 : 0);
    QSignalSpy viewSpy(t.tile, SIGNAL(sglSetCurrentView(QObject*)));
    QSignalSpy folderSpy(t.tile, SIGNAL(sglShowFileThumbnail(QString)));
    QVERIFY(viewSpy.isValid() && folderSpy.isValid());

    QWidget* target = t.tile;
    if (onButton) {
        target = t.tile->findChild<QPushButton*>();
        QVERIFY(target);
    }
    // A person's double-click: a click, then the double-click event.
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    QCOMPARE(viewSpy.count(), views);
    QCOMPARE(folderSpy.count(), folders);
    if (folders)
        QCOMPARE(folderSpy.first().at(0).toString(), QFileInfo(folder).absoluteFilePath());
    QCOMPARE(catcher.m_urls.size(), urls);
    if (urls)
        QCOMPARE(catcher.m_urls.first(), QUrl::fromLocalFile(path));
    QCOMPARE(ZVThumbnailFrame::s_pActiveThumbnail, t.tile);

    // A right double-click that the button passes on acts nowhere.
    QTest::mouseDClick(target, Qt::RightButton, Qt::NoModifier, QPoint(3, 3));
    QCOMPARE(folderSpy.count(), folders);
    QCOMPARE(catcher.m_urls.size(), urls);
}

void tst_ZVThumbnailFrame::checkOpensBeforeReporting()
{
    // The select button is visible only when the flag is cleared before the tile is built and the
    // host is shown.
    ZVThumbnailFrame::s_selectButtonHide = false;
    QWidget host;
    const FramedTile t = framedTile(&host, QStringLiteral("/data/a.tif"), ZVThumbnailFrame::ImageThumbnail);
    framedTile(&host, QStringLiteral("/data/b.tif"), ZVThumbnailFrame::ImageThumbnail);
    QVERIFY(ZVTest::showAndWait(&host));
    QPushButton* button = t.tile->GetSelectButton();
    QVERIFY(button && button->isVisible());

    QStringList order;
    // The lambdas record the order of events: the view request comes first, while the button still
    // has its unchecked name. The checked report follows, and the name changes after both.
    connect(t.tile, &ZVThumbnailFrame::sglSetCurrentView, this, [&](QObject* tile) {
        order.append(QStringLiteral("view %1").arg(tile == t.tile));
        // The report comes after the view request, with the name not yet changed.
        order.append(button->objectName());
    });
    connect(t.tile, &ZVThumbnailFrame::sglSelectButtonChecked, this, [&](QObject* tile, bool checked) {
        order.append(QStringLiteral("checked %1 %2").arg(tile == t.tile).arg(checked));
    });

    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(order, QStringList({"view 1", "pushButtonSelectThumbnail", "checked 1 1"}));
    QVERIFY(button->isChecked());
    QCOMPARE(button->objectName(), QStringLiteral("pushButtonSelectThumbnailChecked"));
    QCOMPARE(ZVThumbnailFrame::s_pActiveThumbnail, t.tile);

    order.clear();
    // A programmatic uncheck must keep the same order as a click: view request, old name, then
    // report.
    t.tile->SetSelectButtonChecked(false);
    QCOMPARE(order, QStringList({"view 1", "pushButtonSelectThumbnailChecked", "checked 1 0"}));
    QVERIFY(!button->isChecked());
    QCOMPARE(button->objectName(), QStringLiteral("pushButtonSelectThumbnail"));
}

void tst_ZVThumbnailFrame::checkRestylesButton()
{
    // The colours are keyed only on the button's object names, so the pixel colour shows which
    // name is in effect after each toggle.
    qApp->setStyleSheet(QStringLiteral("#pushButtonSelectThumbnail{background: rgb(0, 0, 255); border: none;}"
                                       "#pushButtonSelectThumbnailChecked{background: rgb(255, 0, 0); border: none;}"));
    ZVThumbnailFrame::s_selectButtonHide = false;
    QWidget host;
    const FramedTile t = framedTile(&host, QStringLiteral("/data/a.tif"), ZVThumbnailFrame::ImageThumbnail);
    QVERIFY(ZVTest::showAndWait(&host));
    QPushButton* button = t.tile->GetSelectButton();
    // The centre of the 20x20 button, clear of any border.
    const QPoint centre(10, 10);
    QCOMPARE(button->grab().toImage().pixelColor(centre), QColor(0, 0, 255));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(button->grab().toImage().pixelColor(centre), QColor(255, 0, 0));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(button->grab().toImage().pixelColor(centre), QColor(0, 0, 255));

    // The button sits in the tile's bottom right corner, 10 pixels in from both edges.
    QCOMPARE(button->geometry().bottomRight() + QPoint(1, 1), QPoint(t.tile->width() - 10, t.tile->height() - 10));
}

void tst_ZVThumbnailFrame::rename_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("renamed");

    // The name replaces the base name, and only the text after the last dot is kept as suffix. A
    // name that is taken, unchanged, empty, only dots, holds a separator or a NUL, or belongs to a
    // missing file fails.
    QTest::newRow("new base name") << "a.tif" << "b" << true << "b.tif";
    QTest::newRow("name taken") << "a.tif" << "taken" << false << "";
    QTest::newRow("same name") << "a.tif" << "a" << false << "";
    QTest::newRow("only the last suffix stays") << "scan.001.tif" << "scan.002" << true << "scan.002.tif";
    QTest::newRow("no suffix, no trailing dot") << "notes" << "memo" << true << "memo";
    QTest::newRow("hash, percent, letters") << "a.tif" << "Zelle #3 50% Übersicht" << true << "Zelle #3 50% Übersicht.tif";
    QTest::newRow("blanks kept") << "a.tif" << " b " << true << " b .tif";
    QTest::newRow("empty") << "a.tif" << "" << false << "";
    QTest::newRow("dot") << "a.tif" << "." << false << "";
    QTest::newRow("dot dot") << "a.tif" << ".." << false << "";
    QTest::newRow("slash") << "a.tif" << "../b" << false << "";
    QTest::newRow("backslash") << "a.tif" << "x\\b" << false << "";
    QTest::newRow("nul") << "a.tif" << (QStringLiteral("b") + QChar(0) + QStringLiteral("c")) << false << "";
    QTest::newRow("file gone") << "" << "b" << false << "";
}

void tst_ZVThumbnailFrame::rename()
{
    QFETCH(QString, file);
    QFETCH(QString, name);
    QFETCH(bool, ok);
    QFETCH(QString, renamed);

    // taken.tif exists in every row, so the "taken" row collides with it.
    QVERIFY(!touch(m_dir->filePath(QStringLiteral("taken.tif"))).isEmpty());
    const QString path = m_dir->filePath(file.isEmpty() ? QStringLiteral("gone.tif") : file);
    if (!file.isEmpty())
        QVERIFY(!touch(path).isEmpty());
    // A snapshot of the listing shows that a failed rename leaves the folder untouched.
    const QStringList before = QDir(m_dir->path()).entryList(QDir::Files, QDir::Name);

    QWidget host;
    ZVThumbnailFrame* tile = framedTile(&host, path, ZVThumbnailFrame::ImageThumbnail).tile;
    QCOMPARE(tile->RenameImage(name), ok);
    if (!ok) {
        QCOMPARE(tile->GetImagePath(), path);
        QCOMPARE(tile->toolTip(), path);
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files, QDir::Name), before);
        return;
    }
    const QString target = QDir(m_dir->path()).absoluteFilePath(renamed);
    QCOMPARE(tile->GetImagePath(), target);
    QCOMPARE(tile->toolTip(), target);
    QVERIFY(QFileInfo(target).isFile());
    QVERIFY(!QFileInfo::exists(path));
    // An equal file count shows the file was moved, not copied.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files).size(), before.size());
}

void tst_ZVThumbnailFrame::renameDialogForm()
{
    QWidget host;
    ZVImageRenameDlg dialog(QStringLiteral("scan.001"), &host);
    QCOMPARE(dialog.objectName(), QStringLiteral("ZVImageRenameDlg"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Rename"));
    QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
    ZV_FIND_CHILD(edit, QLineEdit, &dialog, "lineEdit");
    ZV_FIND_CHILD(label, QLabel, &dialog, "label");
    ZV_FIND_CHILD(ok, QPushButton, &dialog, "pushButton_2");
    ZV_FIND_CHILD(grid, QGridLayout, &dialog, "gridLayout");
    ZV_FIND_CHILD(container, QWidget, &dialog, "gridLayoutWidget");
    Q_UNUSED(container);
    QCOMPARE(edit->text(), QStringLiteral("scan.001"));
    QCOMPARE(dialog.GetNewName(), QStringLiteral("scan.001"));
    QCOMPARE(label->text(), QStringLiteral("Name : "));
    QCOMPARE(label->alignment() & (Qt::AlignRight | Qt::AlignVCenter), Qt::AlignRight | Qt::AlignVCenter);
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QCOMPARE(grid->contentsMargins(), QMargins(50, 30, 50, 30));
    QCOMPARE(grid->verticalSpacing(), 20);
    QVERIFY(ZVTest::showAndWait(&dialog));
    // The button stands centred under the name field.
    const int left = ok->mapTo(&dialog, QPoint(0, 0)).x();
    const int editLeft = label->mapTo(&dialog, QPoint(0, 0)).x();
    const int editRight = edit->mapTo(&dialog, QPoint(edit->width(), 0)).x();
    QVERIFY(qAbs((left + ok->width() / 2) - (editLeft + editRight) / 2) <= 2);
    QVERIFY(ok->mapTo(&dialog, QPoint(0, 0)).y() > edit->mapTo(&dialog, QPoint(0, edit->height())).y());
}

void tst_ZVThumbnailFrame::renameDialogRun_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("result");

    // 0: the OK button; 1: Escape; 2: the caption's close button.
    QTest::newRow("OK") << " new name " << 0 << 1;
    QTest::newRow("Escape") << "other" << 1 << 0;
    QTest::newRow("close button") << "other" << 2 << 0;
}

void tst_ZVThumbnailFrame::renameDialogRun()
{
    QFETCH(QString, typed);
    QFETCH(int, end);
    QFETCH(int, result);

    QWidget host;
    ZVImageRenameDlg dialog(QStringLiteral("a"), &host);
    // The action runs once exec has shown the dialog. selectAll makes the typed text replace the
    // initial "a".
    ZVTest::onNextModal([&](QWidget* modal) {
        QCOMPARE(modal, static_cast<QWidget*>(&dialog));
        auto* edit = modal->findChild<QLineEdit*>(QStringLiteral("lineEdit"));
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        if (end == 0)
            QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("pushButton_2")), Qt::LeftButton);
        else if (end == 1)
            QTest::keyClick(edit, Qt::Key_Escape);
        else
            QTest::mouseClick(modal->findChild<QWidget*>(QStringLiteral("captionCloseButton")), Qt::LeftButton);
    });
    QCOMPARE(dialog.exec(), result);
    // The typed text, blanks included, stays in the field however the dialog ends, even when it is
    // rejected.
    QCOMPARE(dialog.GetNewName(), typed);
}

ZV_TEST_MAIN(tst_ZVThumbnailFrame)
#include "tst_zvthumbnailframe.moc"
