#ifndef ZVFADENOTICE_P_H
#define ZVFADENOTICE_P_H

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

class QVariantAnimation;

// The transient notice of ZVMessageBox::fade: a rounded box of text over its parent, at the
// bottom centre, that fades out and deletes itself when its time is up. Without a parent it is
// a window of its own near the bottom of the primary screen.
class ZVFadeNotice : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text)
    Q_PROPERTY(int remainingMs READ remainingMs)

public:
    // Returns the notice of @p parent (null: the screen's), creating it when there is none.
    static ZVFadeNotice* forParent(QWidget* parent);

    ~ZVFadeNotice() override;

    // Shows @p text, replacing the shown one, for @p ms milliseconds from now.
    void showText(const QString& text, qint64 ms);
    // Returns the text shown.
    QString text() const { return m_text; }
    // Returns the milliseconds left before the notice starts to leave (0 while it leaves).
    int remainingMs() const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    explicit ZVFadeNotice(QWidget* parent);

    void requestPlacement();
    void place();
    void onTimeout();
    void startLeaving();

    QString m_text;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_deadline = 0;         // m_clock time at which the notice starts to leave
    qint64 m_timerDue = 0;         // m_clock time at which the running timer fires
    QVariantAnimation* m_pLeave = nullptr;
    qreal m_opacity = 1.0;
    bool m_bPlacementPending = false;
    QWidget* m_pOwner = nullptr;   // the parent the notice belongs to (null: the screen)
};

#endif // ZVFADENOTICE_P_H
