/*
 * Hosts control plug-in panels. loadConfig hands each plug-in an ini file parsed from the
 * configuration folder, and saveConfig writes them all back through ZVAtomicFile. createControlUI
 * initializes each plug-in and then asks for its panel. It places the panel in a bottom tab widget
 * when panelArea is 1 and tabs exist; otherwise it goes into the lazily made left scroll area. The
 * configuration panel's check boxes record their plug-in's list index. Toggling one shows or hides
 * that panel and saves at once, so m_lstControlPlugins must keep its order while such a panel
 * exists.
 */
#include "ZVCtrlUIMgr.h"

#include "ZVAtomicFile.h"
#include "ZVControlInterface.h"
#include "ZVGlobalClass.h"
#include "ZVMessageBox.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QScrollArea>
#include <QSettings>
#include <QStandardPaths>
#include <QTabWidget>
#include <QVBoxLayout>

namespace
{
// Dynamic property name under which each check box stores its plug-in's index in
// m_lstControlPlugins; slotVisibleToggled reads it back.
const char* const c_propPluginIndex = "pluginIndex";

QString panelTitle(ZVControlInterface* plugin)
{
    const _tagZVCONTROL_UI_INFO info = plugin->GetControlUIInformation();
    // The type string wins, and the control name is used only when the type string is empty.
    return info.typeString.isEmpty() ? info.controlName : info.typeString;
}
} // namespace

ZVCtrlUIMgr::ZVCtrlUIMgr(QObject* parent)
    : QObject(parent)
{
}

ZVCtrlUIMgr::~ZVCtrlUIMgr()
{
    // The QPointer is null if the column was already deleted elsewhere, and deleting null does
    // nothing.
    delete m_pLeftPanel.data();
}

QString ZVCtrlUIMgr::GetConfigFilePath() const
{
    // A leading slash is added only when missing, so "ImgPanelCfg.ini" and "/ImgPanelCfg.ini" give
    // the same path.
    QString name = m_strConfigFileName;
    if (!name.startsWith(QLatin1Char('/')))
        name.prepend(QLatin1Char('/'));
    return ZVGlobalClass::GetStandardPathFolder(QStandardPaths::AppConfigLocation, QString()) + name;
}

void ZVCtrlUIMgr::loadConfig()
{
    const QString path = GetConfigFilePath();
    // A folder, a pipe or a device at that name is never opened: reading a pipe would block.
    if (m_strConfigFileName.isEmpty() || !QFileInfo(path).isFile())
        return;
    QSettings settings(path, QSettings::IniFormat);
    // The result is discarded; the call makes the file be read before status() is checked, so a
    // file that does not parse is caught here.
    settings.childGroups();
    if (settings.status() != QSettings::NoError)
        return;
    for (ZVControlInterface* plugin : qAsConst(m_lstControlPlugins))
        plugin->LoadProfiles(settings);
}

bool ZVCtrlUIMgr::saveConfig()
{
    if (m_strConfigFileName.isEmpty())
        return false;
    // The profiles of plug-ins not loaded this time stay in the file; one that does not parse is
    // written anew rather than stopping every later save.
    const QString path = GetConfigFilePath();
    QString reason;
    const bool written = ZVAtomicFile::UpdateSettings(path, [this](QSettings& settings) {
        for (ZVControlInterface* plugin : qAsConst(m_lstControlPlugins))
            plugin->SaveProfiles(settings);
    }, &reason);
    // The warning is parented to the left panel's window when that panel still exists.
    if (!written)
        ZVMessageBox::about(m_pLeftPanel ? m_pLeftPanel->window() : nullptr, tr("Warning"),
                            ZVAtomicFile::FailureText(tr("Save panel settings failed."), path, reason));
    return written;
}

QScrollArea* ZVCtrlUIMgr::leftPanel()
{
    if (!m_pLeftPanel)
        m_pLeftPanel = new QScrollArea();
    return m_pLeftPanel;
}

void ZVCtrlUIMgr::createControlUI()
{
    QScrollArea* area = leftPanel();
    QList<QWidget*> column;
    for (ZVControlInterface* plugin : qAsConst(m_lstControlPlugins)) {
        // Each plug-in is initialized before its panel is requested. Plug-ins that give no panel
        // are skipped.
        plugin->InitializeControlUI(area);
        QWidget* panel = plugin->GetControlUI();
        if (!panel)
            continue;
        // With no bottom tab widget yet, a table panel goes into the left column too;
        // SetBottomControlUIPanel can move it later.
        if (plugin->GetControlUIInformation().panelArea == 1 && m_pBottomPanel)
            m_pBottomPanel->addTab(panel, panelTitle(plugin));
        else
            column.append(panel);
    }
    // The column is laid out once, after every panel has been collected.
    ZVGlobalClass::SetPanelVerticalLayout(area, column);
}

QWidget* ZVCtrlUIMgr::GetLeftControlUIPanel()
{
    return leftPanel();
}

void ZVCtrlUIMgr::SetBottomControlUIPanel(QTabWidget* tabs)
{
    m_pBottomPanel = tabs;
    if (!tabs)
        return;
    for (ZVControlInterface* plugin : qAsConst(m_lstControlPlugins)) {
        QWidget* panel = plugin->GetControlUI();
        // indexOf keeps a panel already in the tabs from being added twice when the tab widget is
        // set again.
        if (panel && plugin->GetControlUIInformation().panelArea == 1 && tabs->indexOf(panel) < 0)
            tabs->addTab(panel, panelTitle(plugin));
    }
}

QWidget* ZVCtrlUIMgr::createConfigPanel()
{
    auto* panel = new QWidget();
    panel->setObjectName(QStringLiteral("PanelConfigPanel"));
    auto* layout = new QVBoxLayout(panel);
    auto* caption = new QLabel(tr("Panels"), panel);
    caption->setObjectName(QStringLiteral("labelPanelConfig"));
    layout->addWidget(caption);
    for (int i = 0; i < m_lstControlPlugins.size(); ++i) {
        ZVControlInterface* plugin = m_lstControlPlugins.at(i);
        auto* box = new QCheckBox(panelTitle(plugin), panel);
        const _tagZVCONTROL_UI_INFO info = plugin->GetControlUIInformation();
        box->setObjectName(info.controlName);
        box->setChecked(info.visible);
        // Subclasses can disable a plug-in's box through isCellClickedVisible; the base enables
        // all of them.
        box->setEnabled(isCellClickedVisible(i));
        box->setProperty(c_propPluginIndex, i);
        connect(box, SIGNAL(toggled(bool)), this, SLOT(slotVisibleToggled(bool)));
        layout->addWidget(box);
    }
    // Extra items a subclass adds come after the plug-in boxes and before the stretch.
    addPanelConfigItem();
    layout->addStretch(1);
    return panel;
}

void ZVCtrlUIMgr::slotVisibleToggled(bool visible)
{
    const QObject* box = sender();
    bool ok = false;
    const int i = box ? box->property(c_propPluginIndex).toInt(&ok) : -1;
    // A sender without a valid index property, or one whose index is no longer in the list, is
    // ignored.
    if (!ok || i < 0 || i >= m_lstControlPlugins.size())
        return;
    ZVControlInterface* plugin = m_lstControlPlugins.at(i);
    plugin->SetVisible(visible);
    if (QWidget* panel = plugin->GetControlUI())
        panel->setVisible(visible);
    // Every toggle writes the configuration file at once.
    saveConfig();
}

#include "moc_ZVCtrlUIMgr.cpp"
