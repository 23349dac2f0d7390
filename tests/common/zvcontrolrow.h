#ifndef ZVCONTROLROW_H
#define ZVCONTROLROW_H

#include "ZVControlInterface.h"
#include "zvmessagelog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPluginLoader>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QWidget>

// One row of the control plug-in table: what a plug-in file must declare and create.
struct ZVControlRow
{
    QString className;       // the plug-in class, e.g. "ZVMeaToolPlugin"
    QString controlName;     // e.g. "CTRL_PLUGIN_MEA_TOOL"
    int defaultMajorNumber;
    int panelArea;
    QString key;             // the one entry of "Keys"
    QString panelClass;      // the panel's class, its type text, e.g. "ZVMeaToolUI"
    int panelType;
    QString frameTitle;      // the caption given to SetFrameLayout; a null string: never called
};

namespace ZVTest
{
// Checks the control plug-in file @p path against @p row on a fresh instance (a copy of the
// file is loaded; it finds the libraries it needs among those the test program links):
// metadata, record, the panel it creates with its type, type text, frame title and log line.
// Returns an empty string when everything matches, else the first difference.
inline QString checkControlRow(const QString& path, const ZVControlRow& row)
{
    QTemporaryDir dir;
    const QString copy = dir.path() + QLatin1Char('/') + QFileInfo(path).fileName();
    if (!dir.isValid() || !QFile::copy(path, copy))
        return QStringLiteral("cannot copy %1").arg(path);

    QPluginLoader loader(copy);
    const QJsonObject meta = loader.metaData();
    const auto differs = [](const char* what, const QString& got, const QString& expected) {
        return QStringLiteral("%1: got \"%2\", expected \"%3\"").arg(QLatin1String(what), got, expected);
    };
    if (meta.value(QStringLiteral("IID")).toString() != QLatin1String(ZVControlInterface_iid))
        return differs("IID", meta.value(QStringLiteral("IID")).toString(), QLatin1String(ZVControlInterface_iid));
    if (meta.value(QStringLiteral("className")).toString() != row.className)
        return differs("class name", meta.value(QStringLiteral("className")).toString(), row.className);
    const QJsonObject own = meta.value(QStringLiteral("MetaData")).toObject();
    if (own.keys() != QStringList{QStringLiteral("Keys")} || own.value(QStringLiteral("Keys")).toArray() != QJsonArray{row.key})
        return QStringLiteral("metadata: got %1, expected {\"Keys\": [\"%2\"]}")
            .arg(QString::fromUtf8(QJsonDocument(own).toJson(QJsonDocument::Compact)), row.key);

    QObject* root = loader.instance();
    if (!root)
        return QStringLiteral("%1 did not load: %2").arg(path, loader.errorString());
    auto* plugin = qobject_cast<ZVControlInterface*>(root);
    if (!plugin || root->qt_metacast("ZVControlInterface") != static_cast<void*>(plugin))
        return QStringLiteral("%1: no ZVControlInterface by identifier and class name").arg(path);

    _tagZVCONTROL_UI_INFO info = plugin->GetControlUIInformation();
    if (info.controlName != row.controlName)
        return differs("control name", info.controlName, row.controlName);
    if (info.defaultMajorNumber != row.defaultMajorNumber || plugin->GetMajorNumber() != row.defaultMajorNumber)
        return differs("default major number", QString::number(plugin->GetMajorNumber()), QString::number(row.defaultMajorNumber));
    if (info.panelArea != row.panelArea)
        return differs("panel area", QString::number(info.panelArea), QString::number(row.panelArea));
    if (info.uiType != 0 || info.majorNumber != -1 || info.minorNumber != -1 || !info.visible || !info.typeString.isEmpty()
        || plugin->GetControlUI())
        return QStringLiteral("%1: the new plug-in's record is not as constructed").arg(path);

    QWidget parent;
    QStringList lines;
    bool initialized = false;
    {
        MessageLog log;
        initialized = plugin->InitializeControlUI(&parent);
        lines = log.messages();
    }
    QWidget* panel = plugin->GetControlUI();
    if (!initialized || !panel || panel->parentWidget() != &parent)
        return QStringLiteral("%1: InitializeControlUI made no panel on its parent").arg(path);
    const QString line = QStringLiteral("Initialize ") + row.panelClass + QStringLiteral(" succeed !");
    if (!lines.contains(line))
        return differs("log line", lines.join(QLatin1String(" | ")), line);
    auto* pane = qobject_cast<ZVPane*>(panel);
    if (!pane)
        return QStringLiteral("%1: the panel is no ZVPane").arg(path);
    if (QString::fromLatin1(panel->metaObject()->className()) != row.panelClass)
        return differs("panel class", QString::fromLatin1(panel->metaObject()->className()), row.panelClass);
    info = plugin->GetControlUIInformation();
    if (pane->GetControlUIType() != row.panelType || info.uiType != row.panelType)
        return differs("panel type", QString::number(info.uiType), QString::number(row.panelType));
    if (info.typeString != row.panelClass)
        return differs("type text", info.typeString, row.panelClass);
    const QString title = pane->GetFrameTitle();
    if (row.frameTitle.isNull() != title.isNull() || title != row.frameTitle)
        return differs("frame title", title.isNull() ? QStringLiteral("(none)") : title,
                       row.frameTitle.isNull() ? QStringLiteral("(none)") : row.frameTitle);
    if (pane->IsFrameVisible() == row.frameTitle.isNull())
        return QStringLiteral("%1: frame visibility does not match the frame title").arg(path);
    return QString();
}
} // namespace ZVTest

// Fails the running test unless the control plug-in file @p path matches @p row.
#define ZV_CHECK_CONTROL_ROW(path, row)                                                          \
    do {                                                                                         \
        const QString zvWhy_ = ZVTest::checkControlRow((path), (row));                           \
        if (!zvWhy_.isEmpty())                                                                   \
            QFAIL(qPrintable(zvWhy_));                                                           \
    } while (false)

Q_DECLARE_METATYPE(ZVControlRow)

#endif // ZVCONTROLROW_H
