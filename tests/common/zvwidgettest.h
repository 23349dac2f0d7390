#ifndef ZVWIDGETTEST_H
#define ZVWIDGETTEST_H

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtTest>

#include <functional>

class QCheckBox;
class QMenu;
class QPainter;
class QWidget;

namespace ZVTest
{
// Shows @p widget and waits until it is exposed; returns false when it never was.
bool showAndWait(QWidget* widget);

// Clicks the indicator of @p box with the left button, as a person does (a click beside the
// text of a wide box misses it).
void clickCheckBox(QCheckBox* box);

// Sends a wheel of @p delta (eighths of a degree, negative: towards the user) to the middle of
// @p target as the window system does: spontaneous, so that Qt hands it on to the parents while
// it is ignored. Returns what QApplication::notify returns.
bool spontaneousWheel(QWidget* target, int delta);

// Returns an empty string when every object named in @p names is below @p frame and each such
// widget is shown, lies wholly inside @p frame with a size of its own and, while @p caption is
// visible, below it; else the first name that fails.
QString misplacedChild(const QWidget* frame, const QWidget* caption, const QStringList& names);

// Returns the folder of plug-ins of @p kind ("image/ui", "measure/ui" or "measure/graphics")
// below this test program's application folder.
QString pluginFolder(const QString& kind);

// Returns the path of the plug-in file lib@p name.so in the plug-in folder of @p kind.
QString pluginFile(const char* kind, const char* name);

// Loads the plug-in file @p path and returns its root object when its metadata names the
// interface @p iid; otherwise returns null and sets @p why.
QObject* loadPlugin(const QString& path, const char* iid, QString* why);

// Calls @p action with the first modal widget that becomes active within @p timeoutMs, from a
// timer of the event loop that a modal exec() runs; use it before the call that opens the dialog.
void onNextModal(const std::function<void(QWidget*)>& action, int timeoutMs = 5000);

// Returns the number of onNextModal actions that have not found their dialog yet.
int pendingModalActions();

// Calls @p action with the popup menu once it is open, from the menu's own event loop; use it
// before the call that opens the menu.
void onNextPopup(const std::function<void(QMenu*)>& action);

// Writes a 64 x 64 icon that @p draw paints on a transparent ground to @p path (PNG); returns
// the path, or an empty string when it cannot be written.
QString writeIcon(const QString& path, const std::function<void(QPainter&)>& draw);

// Paints a play symbol, a dark disc with a white triangle, on a 64 x 64 icon.
void drawPlayIcon(QPainter& painter);

// Receives the URLs that the desktop services would open: QDesktopServices::setUrlHandler with
// the slot "open".
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> m_urls;

public slots:
    void open(const QUrl& url) { m_urls.append(url); }
};
}

// Declares @p var as the child of @p parent of type @p Type named @p name, failing the test
// with that name when there is none.
#define ZV_FIND_CHILD(var, Type, parent, name)                                                   \
    Type* var = (parent)->findChild<Type*>(QStringLiteral(name));                                \
    if (!var)                                                                                    \
        QFAIL(qPrintable(QStringLiteral("no child " #Type " named \"%1\"").arg(QStringLiteral(name))))

// Loads the plug-in at @p path into @p var (a QObject*), failing the test when it cannot be loaded
// or implements another interface than @p iid.
#define ZV_LOAD_PLUGIN(var, path, iid)                                                           \
    QObject* var = nullptr;                                                                      \
    do {                                                                                         \
        QString zvWhy_;                                                                          \
        var = ZVTest::loadPlugin((path), (iid), &zvWhy_);                                        \
        if (!var)                                                                                \
            QFAIL(qPrintable(zvWhy_));                                                           \
    } while (false)

#endif // ZVWIDGETTEST_H
