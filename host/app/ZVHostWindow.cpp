/*
 * Builds and runs the imaging host's main window. It wires the shared image workspace and a
 * measurement panel manager into docks, makes named actions, menus, a toolbar and a status bar,
 * and passes user commands on to the image stack and its models. The constructor's steps run in a
 * fixed order: docks take widgets that the wiring steps create, and menus and the toolbar look
 * actions up by name in m_mapActions. State shared across calls includes the dock sizes recorded
 * in m_mapDockExtents, the merge mode, the favourites kept in QSettings, and the ZVGlobalClass
 * modifier flags that the event filter keeps current. Many commands first ask
 * ZVBusyGuard::PostponeWhileAside whether to run later, and run at once when it declines.
 */
#include "ZVHostWindow.h"

#include "ZVAtomicFile.h"
#include "ZVControlInterface.h"
#include "ZVCtrlUIMgr.h"
#include "ZVBusyGuard.h"
#include "ZVFileThumbnail.h"
#include "ZVFolderWatch.h"
#include "ZVGlobalClass.h"
#include "ZVHostAdjustUI.h"
#include "ZVHostCentralWidget.h"
#include "ZVHostDyeUI.h"
#include "ZVHostEditFlag.h"
#include "ZVImgCompareFrame.h"
#include "ZVImgCore.h"
#include "ZVImgDrawFrame.h"
#include "ZVImgDrawView.h"
#include "ZVImgMgr.h"
#include "ZVImgStackedWidget.h"
#include "ZVImgUIMgrEx.h"
#include "ZVMeaActivateControlUI.h"
#include "ZVMeaPluginsMgr.h"
#include "ZVMessageBox.h"
#include "ZVThumbnailFrame.h"
#include "ZVThumbnailList.h"
#include "ZVThumbnailScrollArea.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <opencv2/core.hpp>

#include <algorithm>
#include <memory>

// Holds the folder dialog as an assignable callable. By default it calls QFileDialog; another
// callable can be assigned so that slotOpenFolder gets a folder without a modal dialog.
ZVHostWindow::FolderDialog ZVHostWindow::s_fnGetExistingDirectory =
    [](QWidget* parent, const QString& caption, const QString& start) {
        return QFileDialog::getExistingDirectory(parent, caption, start);
    };

// Like the folder dialog: slotOpenImages reads the file list through this callable.
ZVHostWindow::OpenFilesDialog ZVHostWindow::s_fnGetOpenFileNames =
    [](QWidget* parent, const QString& caption, const QString& start, const QString& filter) {
        return QFileDialog::getOpenFileNames(parent, caption, start, filter);
    };

namespace
{
// The QSettings key for the favourites list, which holds at most c_maxFavorites = 12 folders,
// newest first.
const char* const c_favoritesKey = "Host/Favorites";
const int c_maxFavorites = 12;

QString iconPath(const QString& name)
{
    return QStringLiteral(":/iconEx/host/") + name + QStringLiteral(".png");
}

// The title a user knows the panel of the control plug-in @p controlName by; empty for none.
QString panelTitle(const QString& controlName)
{
    // QT_TRANSLATE_NOOP only marks each title for extraction; tr() translates it at lookup time in
    // the "ZVHostWindow" context. An unknown name returns a null pointer and so an empty string,
    // and callers then keep the text they already had.
    static const QMap<QString, const char*> titles{
        {QStringLiteral("CTRL_PLUGIN_IMG_SMOOTH"), QT_TRANSLATE_NOOP("ZVHostWindow", "Smoothing")},
        {QStringLiteral("CTRL_PLUGIN_IMG_HISTOGRAM"), QT_TRANSLATE_NOOP("ZVHostWindow", "Histogram")},
        {QStringLiteral("CTRL_PLUGIN_IMG_FLUORESCENCE"), QT_TRANSLATE_NOOP("ZVHostWindow", "Colour Composite")},
        {QStringLiteral("CTRL_PLUGIN_MEA_TOOL"), QT_TRANSLATE_NOOP("ZVHostWindow", "Measure Tools")},
        {QStringLiteral("CTRL_PLUGIN_CALIBRATION"), QT_TRANSLATE_NOOP("ZVHostWindow", "Calibration")},
        {QStringLiteral("CTRL_PLUGIN_MEA_LAYER"), QT_TRANSLATE_NOOP("ZVHostWindow", "Layers")},
        {QStringLiteral("CTRL_PLUGIN_MEA_METRICS_FLOW"), QT_TRANSLATE_NOOP("ZVHostWindow", "Metrics Flow")},
        {QStringLiteral("CTRL_PLUGIN_IMG_MANUAL_COUNT"), QT_TRANSLATE_NOOP("ZVHostWindow", "Class Counting")},
        {QStringLiteral("CTRL_PLUGIN_MEA_PROP_GRAPHICS"), QT_TRANSLATE_NOOP("ZVHostWindow", "Graphic Properties")},
        {QStringLiteral("CTRL_PLUGIN_MEA_PROP_SCALE"), QT_TRANSLATE_NOOP("ZVHostWindow", "Scale Bar")},
        {QStringLiteral("CTRL_PLUGIN_MEA_PROP_RULER"), QT_TRANSLATE_NOOP("ZVHostWindow", "Ruler")},
        {QStringLiteral("CTRL_PLUGIN_MEA_PROP_GRID"), QT_TRANSLATE_NOOP("ZVHostWindow", "Grid")},
        {QStringLiteral("CTRL_PLUGIN_MEA_DATA_TABLE"), QT_TRANSLATE_NOOP("ZVHostWindow", "Measurements")},
        {QStringLiteral("CTRL_PLUGIN_MEA_CALIBRATION_TABLE"), QT_TRANSLATE_NOOP("ZVHostWindow", "Calibrations")},
        {QStringLiteral("CTRL_PLUGIN_MEA_MANUAL_COUNT_TABLE"), QT_TRANSLATE_NOOP("ZVHostWindow", "Class Counts")}};
    const char* title = titles.value(controlName);
    return title ? ZVHostWindow::tr(title) : QString();
}

// The panel of @p plugin as an observer of the channels, or null.
ZVObserver* observerOf(ZVControlInterface* plugin)
{
    // Yields null both for no plug-in and for a panel that does not derive from ZVObserver.
    return plugin ? dynamic_cast<ZVObserver*>(plugin->GetControlUI()) : nullptr;
}
} // namespace

ZVHostWindow::ZVHostWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainWindow"));
    // slotRefreshStatus replaces this title with "<image> - ZV Imaging" while an image is active.
    setWindowTitle(tr("ZV Imaging"));
    setWindowIcon(QIcon(iconPath(QStringLiteral("app"))));
    setDockNestingEnabled(true);

    // The panels' fixed sizes are designed for 96 DPI and a 9-point interface font; a larger
    // platform default (12 points on the offscreen platform, 11 under some desktops) would
    // push their fixed-height trees and tables into scrolling. The family stays the platform's.
    QFont font = QApplication::font();
    // The font is only ever reduced to 9 points, never enlarged; a smaller platform default is
    // kept as it is.
    if (font.pointSizeF() > 9.0) {
        font.setPointSizeF(9.0);
        QApplication::setFont(font);
    }

    // The process-wide state that only the host writes: the language of the user's locale and
    // the folder where save dialogs start.
    const QLocale::Country country = QLocale().country();
    // AnyCountry means the locale names no country, and s_curLang then keeps its earlier value.
    if (country != QLocale::AnyCountry)
        ZVGlobalClass::s_curLang = int(country);
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // Falls back to the home folder when the platform reports no pictures folder or the path is
    // not a directory.
    if (pictures.isEmpty() || !QFileInfo(pictures).isDir())
        pictures = QDir::homePath();
    ZVGlobalClass::s_globalDirectory = pictures;

    // The order matters. createDocks uses m_pFileThumbnail, m_pStrip, m_pTableTabs and
    // m_pMeaPanelMgr from the two wiring steps. Menus and the toolbar fetch actions by name. The
    // status bar comes last, because its refresh reads the merge group.
    wireWorkspace();
    wireMeasurement();
    createDocks();
    createActions();
    createMenus();
    createToolBar();
    createStatusBar();

    // The style sheet comes once the widgets exist: each is polished once, not at every step of
    // its making.
    if (qApp->styleSheet().isEmpty())
        qApp->setStyleSheet(StyleSheet());
    // No view is active yet: every panel waits, disabled.
    ZVImgUIMgrEx::GetInstance()->slotActivateControlUI(nullptr);
    // Merge results reach the host on the image channel.
    ZVImgCore::s_ObserverList.append(static_cast<ZVObserver*>(this));
    // Filtering the whole application lets one place see every key and mouse event, for the
    // modifier flags, and this window's resizes, for the dock sizes.
    qApp->installEventFilter(this);
    // Room for the views and both dock columns, within the screen.
    QSize size(ZVGlobalClass::GetDpiTransfer(1440), ZVGlobalClass::GetDpiTransfer(900));
    // Example: a screen with 1366 x 728 available pixels limits the designed size of 1440 x 900 to
    // 1366 x 728.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableSize());
    resize(size);
}

ZVHostWindow::~ZVHostWindow()
{
    // The filter and the observer entry are removed first, so neither the application nor the
    // image channel calls into a window that is being destroyed.
    qApp->removeEventFilter(this);
    ZVImgCore::DeleteObserver(static_cast<ZVObserver*>(this));
    // The flags are cleared so that no later reader sees a key still held down from this window's
    // last event.
    ZVGlobalClass::s_bCtrlKeyPressed = false;
    ZVGlobalClass::s_bShiftKeyPressed = false;
    // The strip and the image panel column belong to the workspace for the whole process.
    for (QWidget* shared : {m_pStrip.data(), m_pImagePanels.data()}) {
        if (!shared)
            continue;
        shared->hide();
        shared->setParent(nullptr);
    }
}

void ZVHostWindow::wireWorkspace()
{
    // The first call builds the workspace manager, which loads the image panels.
    ZVImgUIMgrEx* workspace = ZVImgUIMgrEx::GetInstance();
    // The image stack becomes the central widget's content, and the central widget also holds the
    // camera stack wired below.
    ZVImgStackedWidget* stack = ZVImgGetImageStack();
    m_pCentralWidget = new ZVHostCentralWidget(stack, this);
    setCentralWidget(m_pCentralWidget);

    m_pFileThumbnail = new ZVFileThumbnail(this);
    m_pFileThumbnail->setObjectName(QStringLiteral("ZVFileThumbnail"));
    ZVThumbnailList* strip = ZVGetThumbnailList();
    m_pStrip = strip;
    // The folder grid is linked to the strip of opened images.
    m_pFileThumbnail->ConnectWithThumbnailList(strip);

    // These connect functions pair the workspace with this window, the folder grid, the image
    // stack, the central widget and the camera stack.
    ZVImgBindingConnections(this);
    ZVImgConnectWithFileThumbnail(m_pFileThumbnail);
    ZVConnectWithImgStackedWidget(stack);
    ZVConnectWithCentralWidget(m_pCentralWidget);
    ZVConnectWithMainWindow(this);
    ZVConnectWithCamStackedWidget(m_pCentralWidget->GetCamStack());

    // The fluorescence composite is the one image panel that acts on image events; the host
    // puts it on the channel.
    for (ZVControlInterface* plugin : qAsConst(workspace->m_lstControlPlugins)) {
        if (plugin->GetControlUIInformation().controlName != QLatin1String("CTRL_PLUGIN_IMG_FLUORESCENCE"))
            continue;
        if (ZVObserver* panel = observerOf(plugin)) {
            if (!ZVImgCore::s_ObserverList.contains(panel))
                ZVImgCore::s_ObserverList.append(panel);
            // With this panel on the channel, composite previews are freed by the panel;
            // UpdateObserver then leaves them alone.
            m_bOwnsPreviews = false;
        }
    }

    // A change of active view also reaches the tone panel through slotActiveViewChanged.
    connect(stack, SIGNAL(sglActivateControlUI(ZVImgMgr*)), this, SLOT(slotActiveViewChanged(ZVImgMgr*)));
    connect(stack, SIGNAL(currentChanged(int)), this, SLOT(slotRefreshStatus()));
    connect(m_pCentralWidget, SIGNAL(sglCompareChanged(bool)), this, SLOT(slotCompareChanged(bool)));
    connect(m_pFileThumbnail, SIGNAL(sglAddFavoritesItem(QString)), this, SLOT(slotAddFavoritesItem(QString)));
    connect(m_pFileThumbnail, SIGNAL(sglMergeImages(QList<QString>)), this, SLOT(slotMergeRequested(QList<QString>)));
    // Files written into the folder shown (saved images and a camera's among them) join its
    // grid, and a file written over one shown gets its new picture.
    m_pFolderWatch = new ZVFolderWatch(this);
    connect(m_pFolderWatch, SIGNAL(sglFolderChanged()), this, SLOT(slotFolderChanged()));
    connect(m_pFileThumbnail, SIGNAL(sglFolderOpened(QString)), this, SLOT(slotFolderOpened(QString)));
    connect(workspace, SIGNAL(sglMergeFinished()), this, SLOT(slotMergeFinished()));
    // The strip's own compare entry can start a compare without the host's action, so its toggles
    // also resync the host's action and status. Nothing is connected when the strip's menu has no
    // such entry.
    if (QAction* compare = stripCompareAction())
        connect(compare, SIGNAL(toggled(bool)), this, SLOT(slotCompareChanged(bool)));
}

void ZVHostWindow::wireMeasurement()
{
    // The environment comes first: the tool panel lays out one button per graphics plug-in.
    ZVMeaPluginsMgr::InitEnvironment();

    m_pTableTabs = new QTabWidget(this);
    m_pTableTabs->setObjectName(QStringLiteral("tabWidgetMeasureTables"));
    m_pTableTabs->setDocumentMode(true);

    // This manager keeps its panel layout in its own "MeaPanelCfg.ini" and saves it in closeEvent.
    m_pMeaPanelMgr = new ZVCtrlUIMgr(this);
    m_pMeaPanelMgr->m_strConfigFileName = QStringLiteral("/MeaPanelCfg.ini");
    QWidget* column = m_pMeaPanelMgr->GetLeftControlUIPanel();
    column->setObjectName(QStringLiteral("MeasurePanelColumn"));
    QList<ZVControlInterface*> plugins = ZVMeaLoadControlUI(column);
    m_pMeaPanelMgr->m_lstControlPlugins = plugins;
    // The saved configuration is loaded before the plug-ins are sorted and before createControlUI
    // builds the panels. The table panels are placed after the bottom panel is set, as tabs in
    // m_pTableTabs.
    m_pMeaPanelMgr->loadConfig();
    ZVControlInterface::SortLessThanByMajorNumber(m_pMeaPanelMgr->m_lstControlPlugins);
    m_pMeaPanelMgr->SetBottomControlUIPanel(m_pTableTabs);
    m_pMeaPanelMgr->createControlUI();
    // Each measurement panel that implements ZVObserver is attached to the measurement
    // environment's notifications.
    for (ZVControlInterface* plugin : qAsConst(plugins)) {
        if (ZVObserver* panel = observerOf(plugin))
            ZVMeaPluginsMgr::AttachObserver(panel);
    }
    // The table panels' tabs carry what they list rather than their class names.
    for (ZVControlInterface* plugin : qAsConst(plugins)) {
        // indexOf returns -1 for panels that are not tabs, and those are skipped along with panels
        // that have no known title.
        const int tab = m_pTableTabs->indexOf(plugin->GetControlUI());
        const QString title = panelTitle(plugin->GetControlUIInformation().controlName);
        if (tab >= 0 && !title.isEmpty())
            m_pTableTabs->setTabText(tab, title);
    }
}

QDockWidget* ZVHostWindow::addDock(const QString& name, const QString& title, QWidget* widget, Qt::DockWidgetArea area)
{
    // Every dock can be moved, floated and closed. Its object name is also the key in m_mapDocks,
    // which GetDock, sizeDocks and the Docks menu use.
    auto* dock = new QDockWidget(title, this);
    dock->setObjectName(name);
    dock->setWidget(widget);
    dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable
                      | QDockWidget::DockWidgetClosable);
    addDockWidget(area, dock);
    m_mapDocks.insert(name, dock);
    return dock;
}

void ZVHostWindow::createDocks()
{
    QDockWidget* folder = addDock(QStringLiteral("dockFolder"), tr("Folder"), m_pFileThumbnail, Qt::LeftDockWidgetArea);
    QDockWidget* opened = addDock(QStringLiteral("dockOpened"), tr("Opened"), m_pStrip, Qt::LeftDockWidgetArea);
    // The open-images strip and the folder grid share the left column, side by side.
    splitDockWidget(opened, folder, Qt::Horizontal);

    m_pImagePanels = ZVImgGetLeftControlUIPanel();
    m_pImagePanels->setObjectName(QStringLiteral("ImagePanelColumn"));
    // The image workspace puts its table panels in the same tab widget as the measurement tables,
    // so the Data dock shows both.
    ZVImgSetBottomControlUIPanel(m_pTableTabs);
    QDockWidget* image = addDock(QStringLiteral("dockImage"), tr("Adjust"), m_pImagePanels, Qt::RightDockWidgetArea);

    // The tone panel sits in a column of its own, laid out as the other panel columns are.
    auto* toneArea = new QScrollArea(this);
    m_pAdjustUI = new ZVHostAdjustUI(toneArea);
    m_pPreviews = new ZVHostPreviews(this);
    // The tone and dye panels share one ZVHostPreviews object; endPreviews ends what either has
    // started before an image is turned.
    m_pAdjustUI->SetPreviews(m_pPreviews);
    ZVGlobalClass::SetPanelVerticalLayout(toneArea, {m_pAdjustUI});
    toneArea->setObjectName(QStringLiteral("TonePanelArea"));
    QDockWidget* tone = addDock(QStringLiteral("dockTone"), tr("Tone"), toneArea, Qt::RightDockWidgetArea);

    // The dye panel, with its hundreds of fluorophores, is made when its tab is first shown.
    m_pDyeArea = new QScrollArea(this);
    m_pDyeArea->setObjectName(QStringLiteral("DyePanelArea"));
    m_pDyeArea->setWidgetResizable(true);
    QDockWidget* dye = addDock(QStringLiteral("dockDye"), tr("Dye"), m_pDyeArea, Qt::RightDockWidgetArea);
    // The first time the Dye tab becomes visible, GetDyeUI builds the panel.
    connect(dye, SIGNAL(visibilityChanged(bool)), this, SLOT(slotDyeDockShown(bool)));

    QDockWidget* measure =
        addDock(QStringLiteral("dockMeasure"), tr("Measure"), m_pMeaPanelMgr->GetLeftControlUIPanel(), Qt::RightDockWidgetArea);
    // The four right-hand docks become tabs of one column, and Measure is raised so its tab is the
    // one shown first.
    tabifyDockWidget(measure, image);
    tabifyDockWidget(image, tone);
    tabifyDockWidget(tone, dye);
    measure->raise();

    addDock(QStringLiteral("dockData"), tr("Data"), m_pTableTabs, Qt::BottomDockWidgetArea);
    // The side columns run the full height; the data dock sits under the views only.
    setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
    setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);
}

void ZVHostWindow::fitColumn(QScrollArea* column)
{
    // A panel column is never narrower than its panels: nothing of them is cut off.
    if (!column || !column->widget())
        return;
    // frameWidth counts one side, so both sides take twice that.
    const int frame = 2 * column->frameWidth();
    const QWidget* panels = column->widget();
    const int least = std::max(panels->minimumSizeHint().width(), panels->minimumWidth());
    // The scroll bar's width is reserved even while it is hidden, so its appearance never cuts
    // into the panels. Example: panels of 400 px, a 17 px bar and a 1 px frame give a minimum of
    // 420 px.
    column->setMinimumWidth(least + column->verticalScrollBar()->sizeHint().width() + frame);
}

ZVHostDyeUI* ZVHostWindow::GetDyeUI()
{
    // Built once; later calls return the same panel.
    if (!m_pDyeUI) {
        m_pDyeUI = new ZVHostDyeUI(m_pDyeArea);
        m_pDyeUI->SetPreviews(m_pPreviews);
        m_pDyeArea->setWidget(m_pDyeUI);
        fitColumn(m_pDyeArea);
        // The dock column widens at once to the panel made inside it.
        QDockWidget* dock = GetDock(QStringLiteral("dockDye"));
        // If the dock is narrower than the new minimum, resizeDocks widens its column now.
        if (dock->width() < m_pDyeArea->minimumWidth())
            resizeDocks({dock}, {m_pDyeArea->minimumWidth()}, Qt::Horizontal);
        // value() gives 0 for a dock with no record yet. The recorded size is raised so that
        // slotRestoreDockSizes never brings the column back below what the panel needs.
        if (m_mapDockExtents.value(dock) < m_pDyeArea->minimumWidth())
            m_mapDockExtents[dock] = m_pDyeArea->minimumWidth();
    }
    return m_pDyeUI;
}

void ZVHostWindow::slotDyeDockShown(bool visible)
{
    if (visible)
        GetDyeUI();
}

void ZVHostWindow::sizeDocks()
{
    // qobject_cast yields null for a dock whose widget is not a QScrollArea, and fitColumn ignores
    // null, so such a dock is skipped.
    for (const char* name : {"dockMeasure", "dockImage", "dockTone", "dockDye"})
        fitColumn(qobject_cast<QScrollArea*>(m_mapDocks.value(QString::fromLatin1(name))->widget()));
    const auto dock = [this](const char* name) { return m_mapDocks.value(QString::fromLatin1(name)); };
    const struct
    {
        const char* name;
        int extent;
    } designed[] = {{"dockOpened", 150}, {"dockFolder", 340}, {"dockMeasure", 430}, {"dockImage", 430},
                    {"dockTone", 430},   {"dockDye", 430},    {"dockData", 200}};
    // Every dock gets a recorded size, even the tabbed ones that are not resized below, so a later
    // restore has a target for each.
    for (const auto& d : designed)
        m_mapDockExtents.insert(dock(d.name), ZVGlobalClass::GetDpiTransfer(d.extent));
    resizeDocks({dock("dockOpened"), dock("dockFolder")}, {ZVGlobalClass::GetDpiTransfer(150), ZVGlobalClass::GetDpiTransfer(340)},
                Qt::Horizontal);
    // The four tabbed docks share one column, so sizing Measure sizes all four.
    resizeDocks({dock("dockMeasure")}, {ZVGlobalClass::GetDpiTransfer(430)}, Qt::Horizontal);
    resizeDocks({dock("dockData")}, {ZVGlobalClass::GetDpiTransfer(200)}, Qt::Vertical);
}

void ZVHostWindow::slotRecordDockSizes()
{
    // Each visible, docked entry takes its current size, the height for top and bottom docks and
    // the width otherwise. Hidden and floating docks keep their old record, because their size
    // says nothing about their place in the window.
    for (auto it = m_mapDockExtents.begin(); it != m_mapDockExtents.end(); ++it) {
        QDockWidget* dock = it.key();
        if (!dock->isVisible() || dock->isFloating())
            continue;
        const Qt::DockWidgetArea area = dockWidgetArea(dock);
        it.value() = area == Qt::BottomDockWidgetArea || area == Qt::TopDockWidgetArea ? dock->height() : dock->width();
    }
}

void ZVHostWindow::slotRestoreDockSizes()
{
    // A window made smaller squeezes its docks; made larger again it would give all the room to
    // the views. Every dock shown in the window goes back towards the size last chosen for it,
    // as far as the room allows.
    QList<QDockWidget*> columns;
    QList<int> widths;
    QList<QDockWidget*> rows;
    QList<int> heights;
    // Only docks smaller than their record are collected; a dock the user has made wider is left
    // as it is.
    for (auto it = m_mapDockExtents.constBegin(); it != m_mapDockExtents.constEnd(); ++it) {
        QDockWidget* dock = it.key();
        if (!dock->isVisible() || dock->isFloating())
            continue;
        const Qt::DockWidgetArea area = dockWidgetArea(dock);
        // Top and bottom docks are measured by height and side docks by width, and each group goes
        // to resizeDocks with its own orientation.
        if (area == Qt::BottomDockWidgetArea || area == Qt::TopDockWidgetArea) {
            if (dock->height() < it.value()) {
                rows << dock;
                heights << it.value();
            }
        } else if (dock->width() < it.value()) {
            columns << dock;
            widths << it.value();
        }
    }
    if (!columns.isEmpty())
        resizeDocks(columns, widths, Qt::Horizontal);
    if (!rows.isEmpty())
        resizeDocks(rows, heights, Qt::Vertical);
    // Activating the layout applies the new sizes before the next resize event arrives.
    if (layout())
        layout()->activate();
    // Clearing the flag lets the next resize schedule another restore.
    m_bWindowResizing = false;
}

void ZVHostWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The docks take their designed widths once the window has its own size.
    if (!m_bDocksSized) {
        m_bDocksSized = true;
        sizeDocks();
    }
}

QAction* ZVHostWindow::makeAction(const QString& name, const QString& text, const QString& icon, const char* slot,
                                 const QKeySequence& shortcut)
{
    auto* action = new QAction(text, this);
    action->setObjectName(name);
    if (!icon.isEmpty())
        action->setIcon(QIcon(iconPath(icon)));
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    if (slot) {
        // An action triggered by a posted call or a timer while work runs aside (user input
        // waits anyway) acts after that work, on what its end left.
        const QByteArray signature = QMetaObject::normalizedSignature(slot + 1);
        const QMetaMethod method = metaObject()->method(metaObject()->indexOfMethod(signature));
        connect(action, &QAction::triggered, this, [this, method]() {
            // When PostponeWhileAside returns true it has taken the call to run later; otherwise
            // the slot runs at once, directly on this window.
            if (!ZVBusyGuard::PostponeWhileAside(this, [this, method]() { method.invoke(this, Qt::DirectConnection); }))
                method.invoke(this, Qt::DirectConnection);
        });
    }
    // Actions whose slot is null are connected by their caller. Every action is stored by name for
    // GetAction.
    m_mapActions.insert(name, action);
    return action;
}

void ZVHostWindow::createActions()
{
    makeAction(QStringLiteral("actionOpenFolder"), tr("Open &Folder..."), QStringLiteral("folder"),
              SLOT(slotOpenFolder()), QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_O));
    makeAction(QStringLiteral("actionOpenImages"), tr("&Open Images..."), QStringLiteral("open"), SLOT(slotOpenImages()),
              QKeySequence::Open);
    makeAction(QStringLiteral("actionSaveImageAs"), tr("&Save Image As..."), QStringLiteral("save"),
              SLOT(slotSaveImageAs()), QKeySequence::Save);
    makeAction(QStringLiteral("actionCloseView"), tr("&Close Image"), QStringLiteral("close"), SLOT(slotCloseView()),
              QKeySequence::Close);
    makeAction(QStringLiteral("actionCloseAllViews"), tr("Close &All Images"), QString(), SLOT(slotCloseAllViews()));
    // Quit goes through close(), so closeEvent still asks before any views are lost.
    makeAction(QStringLiteral("actionQuit"), tr("&Quit"), QString(), SLOT(close()), QKeySequence::Quit);

    makeAction(QStringLiteral("actionZoomIn"), tr("Zoom &In"), QStringLiteral("zoomin"), SLOT(slotZoomIn()),
              QKeySequence::ZoomIn);
    makeAction(QStringLiteral("actionZoomOut"), tr("Zoom &Out"), QStringLiteral("zoomout"), SLOT(slotZoomOut()),
              QKeySequence::ZoomOut);
    makeAction(QStringLiteral("actionZoomActual"), tr("&Actual Size"), QStringLiteral("zoom100"),
              SLOT(slotZoomActual()), QKeySequence(Qt::CTRL + Qt::Key_0));
    makeAction(QStringLiteral("actionZoomFit"), tr("&Fit to Window"), QStringLiteral("zoomfit"), SLOT(slotZoomFit()),
              QKeySequence(Qt::CTRL + Qt::Key_9));
    QAction* camera = makeAction(QStringLiteral("actionShowCamera"), tr("&Camera View"), QString(), nullptr);
    camera->setCheckable(true);
    // Connected through toggled, so setting the check from code also switches the views.
    // slotRaiseImageView relies on this.
    connect(camera, SIGNAL(toggled(bool)), this, SLOT(slotShowCamera(bool)));
    makeAction(QStringLiteral("actionPanels"), tr("&Panels..."), QString(), SLOT(slotPanels()));

    makeAction(QStringLiteral("actionRotate"), tr("&Rotate 90\u00b0"), QStringLiteral("rotate"), SLOT(slotRotate()),
              QKeySequence(Qt::CTRL + Qt::Key_R));
    makeAction(QStringLiteral("actionMirrorHorizontal"), tr("Mirror &Horizontally"), QStringLiteral("mirrorh"),
              SLOT(slotMirrorHorizontal()));
    makeAction(QStringLiteral("actionMirrorVertical"), tr("Mirror &Vertically"), QStringLiteral("mirrorv"),
              SLOT(slotMirrorVertical()));
    makeAction(QStringLiteral("actionCrop"), tr("&Crop"), QStringLiteral("crop"), SLOT(slotCrop()));
    makeAction(QStringLiteral("actionSplitChannels"), tr("&Split Channels"), QString(), SLOT(slotSplitChannels()));

    m_pColorGroup = new QActionGroup(this);
    const struct
    {
        const char* name;
        const char* text;
        int type;
    } modes[] = {{"actionColorMono8", QT_TR_NOOP("Mono 8-bit"), CV_8UC1},
                 {"actionColorMono16", QT_TR_NOOP("Mono 16-bit"), CV_16UC1},
                 {"actionColorColor8", QT_TR_NOOP("Colour 8-bit"), CV_8UC3},
                 {"actionColorColor16", QT_TR_NOOP("Colour 16-bit"), CV_16UC3}};
    for (const auto& mode : modes) {
        QAction* action = makeAction(QString::fromLatin1(mode.name), tr(mode.text), QString(), nullptr);
        // The data holds an OpenCV type, compared with the active image's type in
        // slotMarkColorMode and slotColorMode. Example: Colour 8-bit is CV_8UC3.
        action->setData(mode.type);
        action->setCheckable(true);
        m_pColorGroup->addAction(action);
    }
    // The marks show the active image's mode; they are set whenever the menu opens.
    m_pColorGroup->setExclusive(false);
    connect(m_pColorGroup, SIGNAL(triggered(QAction*)), this, SLOT(slotColorMode(QAction*)));

    // QActionGroup is exclusive by default, so exactly one merge mode is checked at a time.
    m_pMergeGroup = new QActionGroup(this);
    const struct
    {
        const char* name;
        const char* text;
        const char* icon;
        int mode;
    } merges[] = {{"actionMergeStitching", QT_TR_NOOP("&Stitching"), "stitch", ZVImgUIMgrEx::MergeStitching},
                  {"actionMergeEDF", QT_TR_NOOP("&Extended Depth of Field"), "edf", ZVImgUIMgrEx::MergeEDF},
                  {"actionMergeHDR", QT_TR_NOOP("&HDR (Frame Average)"), "hdr", ZVImgUIMgrEx::MergeHDR},
                  {"actionMergeOff", QT_TR_NOOP("&Off"), "", ZVImgUIMgrEx::MergeNone}};
    for (const auto& merge : merges) {
        QAction* action = makeAction(QString::fromLatin1(merge.name), tr(merge.text), QString::fromLatin1(merge.icon), nullptr);
        action->setCheckable(true);
        action->setData(merge.mode);
        m_pMergeGroup->addAction(action);
    }
    // Off starts checked, and the other merge modes begin unchecked.
    m_mapActions.value(QStringLiteral("actionMergeOff"))->setChecked(true);
    connect(m_pMergeGroup, SIGNAL(triggered(QAction*)), this, SLOT(slotMergeMode(QAction*)));

    QAction* compare = makeAction(QStringLiteral("actionCompare"), tr("Compare &Side by Side"), QStringLiteral("compare"), nullptr);
    compare->setCheckable(true);
    // triggered fires only on user activation, not on setChecked, so slotCompareChanged can resync
    // the check without starting another compare.
    connect(compare, SIGNAL(triggered(bool)), this, SLOT(slotCompare(bool)));
    // Save Compare Image stays disabled until slotCompareChanged sees a compare running.
    makeAction(QStringLiteral("actionSaveCompare"), tr("Save Compare &Image..."), QString(), SLOT(slotSaveCompare()))
        ->setEnabled(false);

    makeAction(QStringLiteral("actionAbout"), tr("&About ZV Imaging"), QString(), SLOT(slotAbout()));
}

void ZVHostWindow::createMenus()
{
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addAction(GetAction(QStringLiteral("actionOpenFolder")));
    file->addAction(GetAction(QStringLiteral("actionOpenImages")));
    m_pFavoritesMenu = file->addMenu(tr("Fa&vorites"));
    m_pFavoritesMenu->setObjectName(QStringLiteral("menuFavorites"));
    // The favourites are read from the settings before the menu is built; rebuildFavorites
    // disables the menu when the list is empty.
    m_lstFavorites = QSettings().value(QLatin1String(c_favoritesKey)).toStringList();
    rebuildFavorites();
    file->addSeparator();
    file->addAction(GetAction(QStringLiteral("actionSaveImageAs")));
    file->addAction(GetAction(QStringLiteral("actionSaveCompare")));
    file->addSeparator();
    file->addAction(GetAction(QStringLiteral("actionCloseView")));
    file->addAction(GetAction(QStringLiteral("actionCloseAllViews")));
    file->addSeparator();
    file->addAction(GetAction(QStringLiteral("actionQuit")));

    QMenu* view = menuBar()->addMenu(tr("&View"));
    for (const char* name : {"actionZoomIn", "actionZoomOut", "actionZoomActual", "actionZoomFit"})
        view->addAction(GetAction(QString::fromLatin1(name)));
    view->addSeparator();
    view->addAction(GetAction(QStringLiteral("actionCompare")));
    view->addAction(GetAction(QStringLiteral("actionShowCamera")));
    view->addSeparator();
    QMenu* docks = view->addMenu(tr("&Docks"));
    // Each dock's toggleViewAction shows or hides it and carries a check mark for its visibility.
    for (const char* name : {"dockFolder", "dockOpened", "dockMeasure", "dockImage", "dockTone", "dockDye", "dockData"})
        docks->addAction(m_mapDocks.value(QString::fromLatin1(name))->toggleViewAction());
    view->addAction(GetAction(QStringLiteral("actionPanels")));

    QMenu* image = menuBar()->addMenu(tr("&Image"));
    for (const char* name : {"actionRotate", "actionMirrorHorizontal", "actionMirrorVertical", "actionCrop"})
        image->addAction(GetAction(QString::fromLatin1(name)));
    image->addSeparator();
    QMenu* mode = image->addMenu(tr("Colour &Mode"));
    mode->setObjectName(QStringLiteral("menuColorMode"));
    mode->addActions(m_pColorGroup->actions());
    // The marks are refreshed each time the menu opens, since the active image may have changed.
    connect(mode, SIGNAL(aboutToShow()), this, SLOT(slotMarkColorMode()));
    image->addAction(GetAction(QStringLiteral("actionSplitChannels")));

    QMenu* merge = menuBar()->addMenu(tr("&Merge"));
    merge->setObjectName(QStringLiteral("menuMerge"));
    merge->addActions(m_pMergeGroup->actions());

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    help->addAction(GetAction(QStringLiteral("actionAbout")));
}

void ZVHostWindow::createToolBar()
{
    QToolBar* bar = addToolBar(tr("Main"));
    bar->setObjectName(QStringLiteral("toolBarMain"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const int side = ZVGlobalClass::GetDpiTransfer(22);
    bar->setIconSize(QSize(side, side));
    bar->addAction(GetAction(QStringLiteral("actionOpenFolder")));
    bar->addAction(GetAction(QStringLiteral("actionOpenImages")));
    bar->addAction(GetAction(QStringLiteral("actionSaveImageAs")));
    bar->addSeparator();
    for (const char* name : {"actionZoomIn", "actionZoomOut", "actionZoomActual", "actionZoomFit"})
        bar->addAction(GetAction(QString::fromLatin1(name)));
    bar->addSeparator();
    for (const char* name : {"actionRotate", "actionMirrorHorizontal", "actionMirrorVertical", "actionCrop"})
        bar->addAction(GetAction(QString::fromLatin1(name)));
    bar->addSeparator();
    bar->addAction(GetAction(QStringLiteral("actionCompare")));
    bar->addSeparator();
    auto* mergeLabel = new QLabel(tr("Merge:"), bar);
    mergeLabel->setObjectName(QStringLiteral("labelMergeMode"));
    bar->addWidget(mergeLabel);
    // Off is not put on the toolbar; the Merge menu still offers it.
    for (QAction* action : m_pMergeGroup->actions()) {
        if (action->data().toInt() != ZVImgUIMgrEx::MergeNone)
            bar->addAction(action);
    }
    for (QAction* action : bar->actions()) {
        // The tooltip drops mnemonic ampersands and a trailing "..." and appends the shortcut as
        // the platform writes it. Example: "Open &Folder..." with Ctrl+Shift+O gives "Open Folder
        // (Ctrl+Shift+O)" on most desktops.
        if (!action->isSeparator() && !action->shortcut().isEmpty())
            action->setToolTip(action->text().remove(QLatin1Char('&')).remove(QStringLiteral("...")) +
                               QStringLiteral(" (") + action->shortcut().toString(QKeySequence::NativeText) +
                               QLatin1Char(')'));
    }
}

void ZVHostWindow::createStatusBar()
{
    m_pStatusImage = new QLabel(this);
    m_pStatusImage->setObjectName(QStringLiteral("labelStatusImage"));
    m_pStatusZoom = new QLabel(this);
    m_pStatusZoom->setObjectName(QStringLiteral("labelStatusZoom"));
    m_pStatusMerge = new QLabel(this);
    m_pStatusMerge->setObjectName(QStringLiteral("labelStatusMerge"));
    // The image label stretches; merge and zoom stay at the right as permanent widgets, which
    // temporary messages do not hide.
    statusBar()->addWidget(m_pStatusImage, 1);
    statusBar()->addPermanentWidget(m_pStatusMerge);
    statusBar()->addPermanentWidget(m_pStatusZoom);
    // Long work names itself here while the busy cursor shows.
    ZVBusyGuard::s_fnShowStatus = [bar = QPointer<QStatusBar>(statusBar())](const QString& text) { if (bar) bar->showMessage(text); };
    // Signals wired earlier may call slotRefreshStatus before the labels exist, and its null check
    // covers that. This call fills the labels for the first time.
    slotRefreshStatus();
}

QList<ZVControlInterface*> ZVHostWindow::GetMeasurePlugins() const
{
    // Empty when the measurement manager has not been made.
    return m_pMeaPanelMgr ? m_pMeaPanelMgr->m_lstControlPlugins : QList<ZVControlInterface*>();
}

QDockWidget* ZVHostWindow::GetDock(const QString& name) const
{
    return m_mapDocks.value(name);
}

QAction* ZVHostWindow::GetAction(const QString& name) const
{
    return m_mapActions.value(name);
}

QList<ZVImgDrawFrame*> ZVHostWindow::GetImageFrames() const
{
    QList<ZVImgDrawFrame*> frames;
    ZVImgStackedWidget* stack = ZVImgGetImageStack();
    // Only the stack's pages that are ZVImgDrawFrame are listed. The frames inside a running
    // compare follow.
    for (int i = 0; stack && i < stack->count(); ++i) {
        if (auto* frame = qobject_cast<ZVImgDrawFrame*>(stack->widget(i)))
            frames.append(frame);
    }
    if (ZVImgCompareFrame* compare = stack ? stack->GetCompareFrame() : nullptr)
        frames += compare->GetImgFrameList();
    return frames;
}

ZVImgDrawFrame* ZVHostWindow::GetCurrentFrame() const
{
    ZVImgStackedWidget* stack = ZVImgGetImageStack();
    // Null when the stack is missing or its current page is not an image frame, such as during a
    // compare.
    return stack ? qobject_cast<ZVImgDrawFrame*>(stack->currentWidget()) : nullptr;
}

ZVImgMgr* ZVHostWindow::activeManager() const
{
    ZVImgStackedWidget* stack = ZVImgGetImageStack();
    return stack ? stack->GetCurImgMgr() : nullptr;
}

ZVThumbnailFrame* ZVHostWindow::openedTileOf(int key) const
{
    // A linear search over the opened tiles. The result is null when no opened tile shows that
    // image.
    for (ZVThumbnailFrame* tile : ZVGetThumbnailList()->GetOpenedThumbnails()) {
        if (tile->GetImageKey() == key)
            return tile;
    }
    return nullptr;
}

QAction* ZVHostWindow::stripCompareAction() const
{
    for (QAction* action : ZVGetThumbnailList()->GetMenu()->actions()) {
        // The strip's entry is found by its exact text "Compare" and by being checkable. A renamed
        // or translated entry would not be found.
        if (action->isCheckable() && action->text() == QLatin1String("Compare"))
            return action;
    }
    return nullptr;
}

void ZVHostWindow::OpenFolder(const QString& path)
{
    const QFileInfo info(path);
    // Paths that are not folders are ignored silently. An existing folder is opened by its
    // absolute path, and the Folder dock is then shown and raised.
    if (!info.isDir())
        return;
    m_pFileThumbnail->slotOpenFileDirectory(info.absoluteFilePath());
    slotShowFileSystem();
}

void ZVHostWindow::slotFolderOpened(const QString& path)
{
    // The folder last opened is where the save dialogs start.
    const QFileInfo info(path);
    // The watch gets an empty path when @p path is not a folder.
    if (info.isDir())
        ZVGlobalClass::s_globalDirectory = info.absoluteFilePath();
    m_pFolderWatch->SetFolder(info.isDir() ? info.absoluteFilePath() : QString());
}

void ZVHostWindow::slotFolderChanged()
{
    // The grid lists the folder on its loader's thread and changes only the tiles of the files
    // that changed; a change during a load is looked at once the load has ended.
    m_pFileThumbnail->GetThumbnailScrollArea()->RefreshFolder();
}

int ZVHostWindow::OpenImages(const QStringList& paths)
{
    ZVThumbnailList* strip = ZVGetThumbnailList();
    int opened = 0;
    for (const QString& given : paths) {
        const QFileInfo info(given);
        // Missing files and folders are skipped without a message.
        if (!info.isFile())
            continue;
        const QString path = info.absoluteFilePath();
        // An image already in the strip is shown again rather than added twice.
        ZVThumbnailFrame* tile = nullptr;
        // The comparison is on absolute paths. If several tiles match, the last one is used.
        for (ZVThumbnailFrame* candidate : strip->GetImageThumbnails()) {
            if (candidate->GetImagePath() == path)
                tile = candidate;
        }
        if (!tile) {
            const int before = strip->GetImageThumbnails().size();
            strip->AddThumbnail(path, 0);
            // AddThumbnail gives no result, so a failed add shows up as an unchanged count, and
            // that path is skipped.
            if (strip->GetImageThumbnails().size() == before)
                continue;
            tile = strip->GetImageThumbnails().last();
        }
        strip->slotSetCurrentView(tile);
        // Only images that end up among the opened tiles count. Example: one missing path and one
        // readable image return 1.
        if (strip->GetOpenedThumbnails().contains(tile))
            ++opened;
    }
    if (opened > 0)
        slotRaiseImageView();
    return opened;
}

void ZVHostWindow::SetMergeMode(int mode)
{
    m_iMergeMode = mode;
    // In the exclusive group, checking the matching action unchecks the others. A mode with no
    // action changes no marks.
    for (QAction* action : m_pMergeGroup->actions()) {
        if (action->data().toInt() == mode)
            action->setChecked(true);
    }
    // The pointer refers to a local variable and is valid only during the notification.
    ZVImgCore::sNotify(ZVIMG_NOTIFY_MERGE_MODE, &mode);
    slotRefreshStatus();
}

bool ZVHostWindow::ConfirmCloseAll()
{
    ZVImgStackedWidget* stack = ZVImgGetImageStack();
    // With no image stack there is nothing to lose, so closing is allowed.
    return !stack || stack->ConfirmCloseAll(this);
}

void ZVHostWindow::UpdateObserver(int code, void* data)
{
    switch (code) {
    case ZVIMG_NOTIFY_MERGE_RESULT: {
        // The copy belongs to the host: it becomes a new view, which takes its pixels, and is
        // freed here.
        std::unique_ptr<cv::Mat> result(static_cast<cv::Mat*>(data));
        const qint64 pixels = result ? qint64(result->total()) : 0;
        // The busy state shows only for results of at least CopyAsidePixels pixels. The new view
        // is made only when the result has pixels and a stack exists.
        const ZVBusyGuard busy(tr("Making the new view..."), pixels >= ZVBusyGuard::CopyAsidePixels);
        if (result && !result->empty() && ZVImgGetImageStack())
            ZVImgGetImageStack()->CreateImageView(result.get());
        // The view keeps nothing of it: a large result is unmapped aside, as the working pair is.
        if (result)
            ZVBusyGuard::RunLong(tr("Making the new view..."), pixels, [&result] { result->release(); },
                                 ZVBusyGuard::TurnAsidePixels);
        slotRaiseImageView();
        break;
    }
    case ZVIMG_NOTIFY_PREVIEW_IMAGE:
        // A composite preview belongs to the fluorescence panel; without one the host frees it.
        if (m_bOwnsPreviews)
            delete static_cast<QImage*>(data);
        break;
    case ZVIMG_NOTIFY_IMAGE_RENAMED:
    case ZVIMG_NOTIFY_ZOOM_CHANGED:
        slotRefreshStatus();
        break;
    default:
        break;
    }
}

void ZVHostWindow::slotRaiseImageView()
{
    if (m_pCentralWidget)
        m_pCentralWidget->ShowImageViews(true);
    // Unchecking the camera action keeps its mark in step with the views just raised; its toggled
    // slot asks for the image views again.
    if (QAction* camera = GetAction(QStringLiteral("actionShowCamera")))
        camera->setChecked(false);
}

void ZVHostWindow::slotShowFileSystem()
{
    if (QDockWidget* dock = GetDock(QStringLiteral("dockFolder"))) {
        dock->show();
        dock->raise();
    }
}

void ZVHostWindow::slotShowFileThumbnail(const QString& path)
{
    OpenFolder(path);
}

void ZVHostWindow::closeEvent(QCloseEvent* event)
{
    // If the user declines, the window stays open and nothing is stopped or saved.
    if (!ConfirmCloseAll()) {
        event->ignore();
        return;
    }
    // Background jobs and the folder loaders stop before the views close. Both managers' panel
    // configurations are saved last.
    ZVImgUIMgrEx::GetInstance()->StopJobs();
    m_pFileThumbnail->GetThumbnailScrollArea()->StopLoaders();
    // Every view goes, and with it each model's temporary files.
    ZVGetThumbnailList()->closeAllImage();
    if (m_pMeaPanelMgr)
        m_pMeaPanelMgr->saveConfig();
    ZVImgUIMgrEx::GetInstance()->saveConfig();
    event->accept();
}

bool ZVHostWindow::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Resize:
        // Seen before the window lays its docks out; once laid out they are given back the
        // sizes chosen for them.
        if (watched == this && m_bDocksSized && !m_bWindowResizing) {
            m_bWindowResizing = true;
            QTimer::singleShot(0, this, SLOT(slotRestoreDockSizes()));
        }
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        // A press released on a separator between the docks (Qt's own splitter widget, or the
        // window itself) moved it: the docks' sizes are the user's choice from now on.
        if (event->type() == QEvent::MouseButtonRelease
            && (watched == this
                || (watched->parent() == this && watched->objectName() == QLatin1String("qt_qmainwindow_extended_splitter"))))
            QTimer::singleShot(0, this, SLOT(slotRecordDockSizes()));
        // The folder browser and the compare read these flags on every click.
        const Qt::KeyboardModifiers modifiers = static_cast<QInputEvent*>(event)->modifiers();
        ZVGlobalClass::s_bCtrlKeyPressed = modifiers.testFlag(Qt::ControlModifier);
        ZVGlobalClass::s_bShiftKeyPressed = modifiers.testFlag(Qt::ShiftModifier);
        break;
    }
    case QEvent::ApplicationDeactivate:
        // Key releases made while another application has focus never arrive, so the flags are
        // cleared when this application loses focus.
        ZVGlobalClass::s_bCtrlKeyPressed = false;
        ZVGlobalClass::s_bShiftKeyPressed = false;
        break;
    default:
        break;
    }
    // The filter only observes: the base class decides, so no event is consumed here.
    return QMainWindow::eventFilter(watched, event);
}

void ZVHostWindow::slotOpenFolder()
{
    // An empty result means the dialog was cancelled.
    const QString folder = s_fnGetExistingDirectory(this, tr("Open Folder"), ZVGlobalClass::GetGlobalDirectory());
    if (!folder.isEmpty())
        OpenFolder(folder);
}

void ZVHostWindow::slotOpenImages()
{
    // The filter offers the listed image types, with All Files as a fallback. OpenImages skips
    // anything that is not a file.
    const QStringList files =
        s_fnGetOpenFileNames(this, tr("Open Images"), ZVGlobalClass::GetGlobalDirectory(),
                             tr("Images (*.png *.jpg *.jpeg *.tif *.tiff *.bmp *.dcm);;All Files (*)"));
    if (!files.isEmpty())
        OpenImages(files);
}

void ZVHostWindow::slotSaveImageAs()
{
    if (ZVImgStackedWidget* stack = ZVImgGetImageStack())
        stack->slotSaveImageAs();
    // The status is refreshed because saving under a new name can change the name shown.
    slotRefreshStatus();
}

void ZVHostWindow::slotCloseView()
{
    ZVImgDrawFrame* frame = GetCurrentFrame();
    if (!frame)
        return;
    // An image with an opened tile is closed through the strip, so the tile goes too. Any other
    // frame is closed directly by the stack.
    if (ZVThumbnailFrame* tile = openedTileOf(frame->GetImageKey()))
        ZVGetThumbnailList()->closeThumbnail(tile);
    else
        ZVImgGetImageStack()->slotCloseImage(frame->GetImageKey());
}

void ZVHostWindow::slotCloseAllViews()
{
    // Its questions come after the work run aside, as the close itself.
    if (ZVBusyGuard::PostponeWhileAside(this, [this]() { slotCloseAllViews(); }))
        return;
    if (ConfirmCloseAll())
        ZVGetThumbnailList()->closeAllImage();
}

void ZVHostWindow::slotZoomIn()
{
    ZVImgSetZoomType(0);
}

void ZVHostWindow::slotZoomOut()
{
    ZVImgSetZoomType(1);
}

void ZVHostWindow::slotZoomActual()
{
    ZVImgSetZoomType(2);
}

void ZVHostWindow::slotZoomFit()
{
    ZVImgSetZoomType(3);
}

// A turn or mirror acts on the committed image: every tone or dye preview on the image it turns
// ends first, as its Cancel ends it (the model's mirror would make the preview part of the
// image), but only when the stack will turn it: a compare refuses, and the previews stay.
namespace
{
void endPreviews(ZVHostPreviews* previews)
{
    ZVImgStackedWidget* stack = ZVImgGetImageStack();
    ZVImgMgr* mgr = stack ? stack->GetCurImgMgr() : nullptr;
    // The previews end only when a current model exists, no compare is running, and the model
    // reports ready through BeforeDealing. These are the same conditions under which the turn will
    // act.
    if (!previews || !mgr || ZVImgIsComparing() || !mgr->m_pImgCore || !mgr->m_pImgCore->BeforeDealing())
        return;
    previews->EndAll(mgr->m_pImgCore);
}
} // namespace

void ZVHostWindow::slotRotate()
{
    endPreviews(m_pPreviews);
    ZVImgRotate(0);
    // A 90 degree turn swaps width and height, so the status size is refreshed. The mirrors below
    // keep the size and skip it.
    slotRefreshStatus();
}

void ZVHostWindow::slotMirrorHorizontal()
{
    endPreviews(m_pPreviews);
    ZVImgRotate(1);
}

void ZVHostWindow::slotMirrorVertical()
{
    endPreviews(m_pPreviews);
    ZVImgRotate(2);
}

void ZVHostWindow::slotCrop()
{
    if (ZVImgStackedWidget* stack = ZVImgGetImageStack())
        stack->slotImageCrop();
}

int ZVHostWindow::GetColorMode() const
{
    ZVImgMgr* mgr = activeManager();
    // -1 means no image is ready. Otherwise the result is the OpenCV type of the shared working
    // image ZVImgCore::s_curImg.
    if (!mgr || !mgr->m_pImgCore || !mgr->m_pImgCore->BeforeDealing())
        return -1;
    return ZVImgCore::s_curImg.type();
}

void ZVHostWindow::slotMarkColorMode()
{
    const int current = GetColorMode();
    // With no image, current is -1 and every mark is cleared.
    for (QAction* action : m_pColorGroup->actions())
        action->setChecked(action->data().toInt() == current);
}

void ZVHostWindow::slotColorMode(QAction* action)
{
    // Reached through the action group, not through an action's own slot: it waits for work
    // aside here, and then converts what that work left.
    if (ZVBusyGuard::PostponeWhileAside(this, [this, later = QPointer<QAction>(action)] { slotColorMode(later); }))
        return;
    ZVImgMgr* mgr = activeManager();
    // Loading the image into the working pair, the conversion and the new view's parking all run
    // aside for a large image: the busy state covers them together.
    const QSize size = mgr ? mgr->GetImageSize() : QSize();
    const ZVBusyGuard busy(tr("Making the new view..."),
                           action && qint64(size.width()) * size.height() >= ZVBusyGuard::CopyAsidePixels);
    const int current = GetColorMode();
    if (action)
        action->setChecked(action->data().toInt() == current);
    // The image's own mode is marked already; choosing it again makes no copy.
    if (!action || current < 0 || action->data().toInt() == current)
        return;
    // The converted image comes back as a new view (image event 2).
    mgr->m_pImgCore->ConvertColorMode(action->data().toInt());
}

void ZVHostWindow::slotSplitChannels()
{
    ZVImgMgr* mgr = activeManager();
    // Only three-channel images split; the other cases return without a message.
    if (!mgr || !mgr->m_pImgCore || !mgr->m_pImgCore->BeforeDealing() || ZVImgCore::s_curImg.channels() != 3)
        return;
    // Three new views, each parking the image shown before it: long for a large image.
    const ZVBusyGuard busy(tr("Splitting channels..."), qint64(ZVImgCore::s_curImg.total()) >= ZVBusyGuard::CopyAsidePixels);
    // The model copies the planes out before the first new view parks this image: the working
    // image itself is handed over, without a copy of its own.
    cv::Mat image = ZVImgCore::s_curImg;
    // The three view names follow OpenCV's BGR channel order: blue, green, red.
    mgr->m_pImgCore->SplitNewView({tr("Blue"), tr("Green"), tr("Red")}, image, 0, 1, 2, 3);
}

void ZVHostWindow::slotMergeMode(QAction* action)
{
    if (ZVBusyGuard::PostponeWhileAside(this, [this, later = QPointer<QAction>(action)] { slotMergeMode(later); }))
        return;
    if (action)
        SetMergeMode(action->data().toInt());
}

void ZVHostWindow::slotCompare(bool on)
{
    if (ZVBusyGuard::PostponeWhileAside(this, [this, on] { slotCompare(on); }))
        return;
    // The strip's own "Compare" entry starts and ends the compare, as its menu does.
    QAction* strip = stripCompareAction();
    // If the strip offers no usable compare entry, the host's action is simply reset to the real
    // compare state.
    if (!strip || !strip->isEnabled()) {
        GetAction(QStringLiteral("actionCompare"))->setChecked(ZVImgIsComparing());
        return;
    }
    // The strip's entry is triggered only when its state differs from the request, so a repeated
    // request never toggles a compare off.
    if (strip->isChecked() != on)
        strip->trigger();
}

void ZVHostWindow::slotSaveCompare()
{
    m_pCentralWidget->slotSaveCompare();
}

void ZVHostWindow::slotCompareChanged(bool)
{
    // The signal's argument is ignored and the real state is read instead, since both the central
    // widget and the strip's entry emit here.
    const bool comparing = ZVImgIsComparing();
    GetAction(QStringLiteral("actionCompare"))->setChecked(comparing);
    GetAction(QStringLiteral("actionSaveCompare"))->setEnabled(comparing);
    // After a compare the strip highlights the view shown again, not the last side clicked.
    if (!comparing) {
        if (ZVImgDrawFrame* shown = GetCurrentFrame())
            ZVGetThumbnailList()->slotActivateThumbnail(shown->GetImageKey());
    }
    slotRefreshStatus();
}

void ZVHostWindow::slotShowCamera(bool show)
{
    m_pCentralWidget->ShowImageViews(!show);
}

void ZVHostWindow::slotPanels()
{
    // The modal dialog lives on the stack. Both configuration panels are reparented into it and so
    // are deleted with it when this function returns.
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("PanelsDialog"));
    dialog.setWindowTitle(tr("Panels"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* columns = new QHBoxLayout;
    // Each manager's list has a heading of its own and names its panels by their titles.
    const QList<QPair<QWidget*, QString>> lists{{ZVImgGetConfigPanel(), tr("Image Panels")},
                                                {m_pMeaPanelMgr->createConfigPanel(), tr("Measurement Panels")}};
    for (const auto& list : lists) {
        QWidget* panel = list.first;
        panel->setParent(&dialog);
        // The heading label is found by object name. A panel without one keeps no heading of its
        // own.
        if (auto* caption = panel->findChild<QLabel*>(QStringLiteral("labelPanelConfig"))) {
            caption->setText(list.second);
            QFont bold = caption->font();
            bold.setBold(true);
            caption->setFont(bold);
        }
        for (QCheckBox* box : panel->findChildren<QCheckBox*>()) {
            // Each check box's object name is a control name, and known names get their panel's
            // title.
            const QString title = panelTitle(box->objectName());
            if (!title.isEmpty())
                box->setText(title);
        }
        columns->addWidget(panel);
    }
    layout->addLayout(columns);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    connect(buttons, SIGNAL(rejected()), &dialog, SLOT(reject()));
    layout->addWidget(buttons);
    dialog.exec();
}

void ZVHostWindow::slotAbout()
{
    QMessageBox::about(this, tr("About ZV Imaging"),
                       tr("ZV Imaging\n\nThe image and measurement engine in its stand-in host: a folder browser, "
                          "image views with adjustment, dye and measurement panels, and merging by stitching, "
                          "extended depth of field and frame averaging."));
}

void ZVHostWindow::slotActiveViewChanged(ZVImgMgr* imgMgr)
{
    m_pAdjustUI->SetImageManager(imgMgr);
    slotRefreshStatus();
}

void ZVHostWindow::slotAddFavoritesItem(const QString& path)
{
    // The path moves to the front without duplicates, and the list is cut to 12. Example: adding a
    // thirteenth folder drops the oldest; adding one already listed just moves it first.
    QStringList favorites = m_lstFavorites;
    favorites.removeAll(path);
    favorites.prepend(path);
    while (favorites.size() > c_maxFavorites)
        favorites.removeLast();
    // A favourite is listed only once the settings file holds it, so the next start finds it.
    const QString file = QSettings().fileName();
    QString reason;
    // The settings file is updated through ZVAtomicFile. On failure the user gets a warning, and
    // both the member list and the menu stay as they were.
    const bool stored = ZVAtomicFile::UpdateSettings(file, [&favorites](QSettings& settings) {
        settings.setValue(QLatin1String(c_favoritesKey), favorites);
    }, &reason);
    if (!stored) {
        ZVMessageBox::about(this, tr("Warning"), ZVAtomicFile::FailureText(tr("Add to favorites failed."), file, reason));
        return;
    }
    m_lstFavorites = favorites;
    rebuildFavorites();
    // Shown for 4000 ms in the status bar.
    statusBar()->showMessage(tr("Added to favorites: %1").arg(path), 4000);
}

void ZVHostWindow::rebuildFavorites()
{
    m_pFavoritesMenu->clear();
    for (const QString& path : qAsConst(m_lstFavorites)) {
        // The menu shows native separators, and the data keeps the path as stored so that
        // OpenFolder receives it unchanged.
        QAction* action = m_pFavoritesMenu->addAction(QDir::toNativeSeparators(path));
        action->setData(path);
        connect(action, SIGNAL(triggered()), this, SLOT(slotOpenFavorite()));
    }
    m_pFavoritesMenu->setEnabled(!m_lstFavorites.isEmpty());
}

void ZVHostWindow::slotOpenFavorite()
{
    // The triggering action is found through sender(); its data holds the folder path.
    if (auto* action = qobject_cast<QAction*>(sender()))
        OpenFolder(action->data().toString());
}

void ZVHostWindow::slotMergeRequested(const QList<QString>& paths)
{
    // The text appears only when a merge mode is set and there are at least two images.
    // slotMergeFinished's refresh replaces it with the mode.
    if (m_iMergeMode != ZVImgUIMgrEx::MergeNone && paths.size() >= 2)
        m_pStatusMerge->setText(tr("Merging %n image(s)...", nullptr, paths.size()));
}

void ZVHostWindow::slotMergeFinished()
{
    slotRefreshStatus();
}

void ZVHostWindow::slotRefreshStatus()
{
    // Returns early while the status labels do not exist yet.
    if (!m_pStatusImage)
        return;
    ZVImgMgr* mgr = activeManager();
    ZVImgCore* core = mgr ? mgr->m_pImgCore : nullptr;
    if (ZVImgIsComparing()) {
        m_pStatusImage->setText(tr("Comparing side by side"));
    } else if (core) {
        const QSize size = mgr->GetImageSize();
        const QString name = core->GetImageFileName().isEmpty() ? tr("Untitled") : core->GetImageFileName();
        // The text reads as "name   width × height", for example "cells.png   1280 × 608".
        m_pStatusImage->setText(QStringLiteral("%1   %2 \u00d7 %3").arg(name).arg(size.width()).arg(size.height()));
        setWindowTitle(tr("%1 - ZV Imaging").arg(name));
    } else {
        m_pStatusImage->setText(tr("Open a folder, double-click pictures to bring them into the strip, click one to view it"));
        setWindowTitle(tr("ZV Imaging"));
    }
    // The scaling is shown as a whole percentage: 0.5 gives "50 %". The zoom text is blank with no
    // image.
    m_pStatusZoom->setText(core ? QStringLiteral("%1 %").arg(double(mgr->GetShowScaling()) * 100.0, 0, 'f', 0) : QString());
    const QString mode = m_pMergeGroup ? m_pMergeGroup->checkedAction() ? m_pMergeGroup->checkedAction()->text() : QString()
                                       : QString();
    // The merge label drops the mnemonic ampersand: "&Stitching" gives "Merge: Stitching". With
    // merging off the label is blank.
    m_pStatusMerge->setText(m_iMergeMode == ZVImgUIMgrEx::MergeNone
                                ? QString()
                                : tr("Merge: %1").arg(QString(mode).remove(QLatin1Char('&'))));
}

QString ZVHostWindow::StyleSheet()
{
    QFile file(QStringLiteral(":/host/zvhost.qss"));
    // A missing resource yields an empty sheet, which the constructor then applies unchanged.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    QString sheet = QString::fromUtf8(file.readAll());
    // Sizes written in "dpx" are designed for 96 DPI and follow the screen's resolution.
    static const QRegularExpression dpx(QStringLiteral("(\\d+)dpx"));
    QString scaled;
    int last = 0;
    QRegularExpressionMatchIterator it = dpx.globalMatch(sheet);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        scaled += sheet.midRef(last, match.capturedStart() - last);
        // Each "NNdpx" becomes GetDpiTransfer(NN) followed by "px", never less than 1px. Text
        // between matches is copied unchanged.
        scaled += QString::number(std::max(1, ZVGlobalClass::GetDpiTransfer(match.captured(1).toInt()))) + QStringLiteral("px");
        last = match.capturedEnd();
    }
    scaled += sheet.midRef(last);
    return scaled;
}

#include "moc_ZVHostWindow.cpp"
