#ifndef ZVCONTROLINTERFACE_H
#define ZVCONTROLINTERFACE_H

#include "ZVControlPanel.h"

#include <QDebug>
#include <QList>
#include <QPointer>
#include <QSettings>
#include <QString>
#include <QWidget>
#include <QtPlugin>

#include <climits>

// The sort operations are built with the workspace library, which exports them.
#if defined(viewdesk_EXPORTS)
#define ZVCONTROL_SORT_EXPORT Q_DECL_EXPORT
#else
#define ZVCONTROL_SORT_EXPORT Q_DECL_IMPORT
#endif

// The information record of a control plug-in.
struct _tagZVCONTROL_UI_INFO
{
    int uiType = 0;              // the panel's type, refreshed by GetControlUIInformation
    int majorNumber = -1;        // order number from the profile; negative: not set
    int minorNumber = -1;        // second order number, only stored and reloaded
    int defaultMajorNumber = 0;  // the order number while majorNumber is not set
    QString typeString;          // the panel's type text, refreshed by GetControlUIInformation
    QString controlName;         // the plug-in's fixed name, also its profile group
    bool visible = true;         // whether the panel is shown when it is created
    int panelArea = 0;           // 1: a table panel without titled frame; 0: every other
};

// A control plug-in: creates one panel (a ZVPane) on request, hands it the manager of the
// active view, and keeps its order and visibility in a profile.
class ZVControlInterface
{
public:
    virtual ~ZVControlInterface() {}

    // Writes the log line of a created panel and hides it when the profile says so; returns
    // false while there is no panel. The plug-in creates its panel before calling this.
    virtual bool InitializeControlUI(QWidget* parent)
    {
        Q_UNUSED(parent)
        if (!m_pControlUI)
            return false;
        qDebug().noquote() << QStringLiteral("Initialize ") + typeString() + QStringLiteral(" succeed !");
        if (!m_tControlUIInfo.visible)
            m_pControlUI->setVisible(false);
        return true;
    }

    // Enables the panel and hands it @p manager; a null manager disables the panel and leaves
    // the pane's manager as it was. Does nothing without a panel.
    virtual void ActivateControlUI(void* manager)
    {
        if (!m_pControlUI)
            return;
        if (!manager) {
            m_pControlUI->setEnabled(false);
            return;
        }
        m_pControlUI->setEnabled(true);
        if (ZVControlPanel* pane = qobject_cast<ZVControlPanel*>(m_pControlUI.data()))
            pane->ActivateControlUI(manager);
    }

    // Returns the panel, or null before it was created or after its parent destroyed it.
    virtual QWidget* GetControlUI() { return m_pControlUI.data(); }

    // Returns a copy of the record, with the type and type text refreshed from the panel when
    // there is one.
    virtual _tagZVCONTROL_UI_INFO GetControlUIInformation()
    {
        if (ZVControlPanel* pane = qobject_cast<ZVControlPanel*>(m_pControlUI.data())) {
            m_tControlUIInfo.uiType = pane->GetControlUIType();
            m_tControlUIInfo.typeString = pane->GetControlUITypeString();
        }
        return m_tControlUIInfo;
    }

    // Stores whether the panel is shown when it is created; an existing panel stays as it is.
    virtual void SetVisible(bool visible) { m_tControlUIInfo.visible = visible; }
    // Stores the major number @p major.
    virtual void SetMajorNumber(int major) { m_tControlUIInfo.majorNumber = major; }
    // Returns the major number when it is 0 or more, else the default major number.
    virtual int GetMajorNumber()
    {
        return m_tControlUIInfo.majorNumber >= 0 ? m_tControlUIInfo.majorNumber : m_tControlUIInfo.defaultMajorNumber;
    }

    // Reads "MAJOR_NUMBER", "MINOR_NUMBER" and "VISIBLE" from the group named by the control
    // name; a missing number or one that is no whole int reads as -1, a missing flag or one that
    // is neither "false" nor "0" (in any case) as true.
    virtual void LoadProfiles(QSettings& settings)
    {
        settings.beginGroup(m_tControlUIInfo.controlName);
        m_tControlUIInfo.majorNumber = profileInt(settings.value(QStringLiteral("MAJOR_NUMBER")));
        m_tControlUIInfo.minorNumber = profileInt(settings.value(QStringLiteral("MINOR_NUMBER")));
        m_tControlUIInfo.visible = profileBool(settings.value(QStringLiteral("VISIBLE")));
        settings.endGroup();
    }

    // Writes "MAJOR_NUMBER", "MINOR_NUMBER" and "VISIBLE" into the group named by the control name.
    virtual void SaveProfiles(QSettings& settings)
    {
        settings.beginGroup(m_tControlUIInfo.controlName);
        settings.setValue(QStringLiteral("MAJOR_NUMBER"), m_tControlUIInfo.majorNumber);
        settings.setValue(QStringLiteral("MINOR_NUMBER"), m_tControlUIInfo.minorNumber);
        settings.setValue(QStringLiteral("VISIBLE"), m_tControlUIInfo.visible);
        settings.endGroup();
    }

    // Sorts @p plugins by ascending major number.
    ZVCONTROL_SORT_EXPORT static void SortLessThanByMajorNumber(QList<ZVControlInterface*>& plugins);
    // Returns whether @p a has a smaller major number than @p b.
    ZVCONTROL_SORT_EXPORT static bool CompareMajorNumberLessThan(ZVControlInterface* a, ZVControlInterface* b);

protected:
    QPointer<QWidget> m_pControlUI;         // the panel; its parent owns it
    _tagZVCONTROL_UI_INFO m_tControlUIInfo; // the information record

private:
    QString typeString()
    {
        ZVControlPanel* pane = qobject_cast<ZVControlPanel*>(m_pControlUI.data());
        return pane ? pane->GetControlUITypeString() : QString::fromLatin1(m_pControlUI->metaObject()->className());
    }

    // A stored number that is not a whole number in int range reads as "not set".
    static int profileInt(const QVariant& value)
    {
        if (!value.isValid())
            return -1;
        bool ok = false;
        const qlonglong n = value.toString().trimmed().toLongLong(&ok);
        return ok && n >= INT_MIN && n <= INT_MAX ? int(n) : -1;
    }

    // A stored flag that is not a boolean text reads as "shown".
    static bool profileBool(const QVariant& value)
    {
        if (!value.isValid())
            return true;
        if (value.userType() == QMetaType::Bool)
            return value.toBool();
        const QString text = value.toString().trimmed().toLower();
        return text != QLatin1String("false") && text != QLatin1String("0");
    }
};

#define ZVControlInterface_iid "org.zelvor-interface.ZVControlInterface/1.0"
Q_DECLARE_INTERFACE(ZVControlInterface, ZVControlInterface_iid)

#endif // ZVCONTROLINTERFACE_H
