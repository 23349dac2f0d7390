#ifndef ZVCTRLUIMGR_H
#define ZVCTRLUIMGR_H

#include "panelhost_export.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QScrollArea;
class QTabWidget;
class QWidget;
class ZVControlInterface;

// The host's panel manager for one list of control plug-ins: it reads and writes their
// profiles in an ini file of the application's configuration folder, creates their panels in
// list order into a left panel column it owns (table panels into a bottom tab widget when the
// host gives one), and offers a configuration panel that shows or hides each panel.
class PANELHOST_EXPORT ZVCtrlUIMgr : public QObject
{
    Q_OBJECT

public:
    // Creates a manager with no plug-ins and no configuration file name.
    explicit ZVCtrlUIMgr(QObject* parent = nullptr);
    // Deletes the left panel column (and the panels in it) when it still exists.
    ~ZVCtrlUIMgr() override;

    // Returns true: a panel's cell in the configuration panel may always be clicked.
    virtual bool isCellClickedVisible(int) { return true; }
    // Does nothing: the configuration panel lists every plug-in by itself.
    virtual void addPanelConfigItem() {}

    // Returns the path of the configuration file: the configuration folder + m_strConfigFileName.
    QString GetConfigFilePath() const;
    // Reads every plug-in's profile from the configuration file; a missing file, one that is not
    // a regular file or one that does not parse leaves every plug-in with its defaults.
    void loadConfig();
    // Writes every plug-in's profile into the configuration file, keeping the other profiles it
    // holds; returns whether it was written, and tells a failure with the file and the reason.
    bool saveConfig();
    // Creates the panels of the plug-ins in list order: table panels (panel area 1) go to the
    // bottom tab widget when there is one, every other into the left panel column.
    void createControlUI();
    // Returns the left panel column (a scroll area), created on first use.
    QWidget* GetLeftControlUIPanel();
    // Sets the bottom tab widget to @p tabs and moves the table panels made so far into it.
    void SetBottomControlUIPanel(QTabWidget* tabs);
    // Returns a new configuration panel (owned by the caller): one check box per plug-in that
    // shows or hides its panel and saves the profiles.
    QWidget* createConfigPanel();

    QList<ZVControlInterface*> m_lstControlPlugins; // the plug-ins, in the order their panels are made
    QString m_strConfigFileName;                     // e.g. "/ImgPanelCfg.ini"

private slots:
    void slotVisibleToggled(bool visible);

private:
    QScrollArea* leftPanel();

    QPointer<QScrollArea> m_pLeftPanel;
    QPointer<QTabWidget> m_pBottomPanel;
};

#endif // ZVCTRLUIMGR_H
