/*
 * Runs a live smoothing preview of the active image. While the check box is ticked, smoothNow asks
 * the model to smooth with the combo box index and the slider's radius, and the manager then
 * redraws. Apply hands the result to the manager through SetAdjustApply. Cancel, or unticking the
 * box, resets the current image and disables the controls. Every slot that reads or changes the
 * image first goes through ZVBusyGuard, which runs it again later when work is going on aside.
 */
#include "ZVImgSmoothUI.h"

#include "ui_ZVImgSmoothUI.h"

#include "ZVBusyGuard.h"
#include "ZVImgCore.h"

#include <QEvent>
#include <QtGlobal>

ZVImgSmoothUI::ZVImgSmoothUI(QWidget* parent)
    : ZVImgPane(parent)
    , ui(new Ui_ZVImgSmoothUI)
    , m_nLastRadius(1)
{
    ui->setupUi(this);
    m_iControlUIType = 41;
    ui->comboBox->addItem(tr("Gaussian Blur"));
    ui->comboBox->addItem(tr("Box Filter"));
    ui->comboBox->addItem(tr("Median Blur"));
    SetFrameLayout(ui->verticalLayout, QString(QLatin1String("")));
    // Nothing smooths until the check box is ticked, so the radius slider and the buttons start
    // disabled.
    enabledUI(false);
    // This lets eventFilter see the slider's key and wheel events before the slider does.
    ui->horizontalSlider->installEventFilter(this);
}

ZVImgSmoothUI::~ZVImgSmoothUI()
{
    delete ui;
}

void ZVImgSmoothUI::UpdateControlUI()
{
    // setChecked does not emit clicked, so unticking here leaves the image as the model holds it;
    // only the controls go idle.
    ui->checkBox->setChecked(false);
    enabledUI(false);
}

void ZVImgSmoothUI::UpdateObserver(int code, void* data)
{
    Q_UNUSED(code)
    Q_UNUSED(data)
}

bool ZVImgSmoothUI::eventFilter(QObject* watched, QEvent* event)
{
    // The radius changes only with the mouse: every key or wheel step would smooth the image.
    if (watched == ui->horizontalSlider && (event->type() == QEvent::KeyPress || event->type() == QEvent::Wheel))
        return true;
    return ZVImgPane::eventFilter(watched, event);
}

void ZVImgSmoothUI::enabledUI(bool on)
{
    ui->horizontalSlider->setEnabled(on);
    ui->pushButtonApply->setEnabled(on);
    ui->pushButtonDefault->setEnabled(on);
    ui->pushButtonCancel->setEnabled(on);
}

void ZVImgSmoothUI::smoothNow(int method, int radius)
{
    ZVImgCore* core = GetImgCore();
    // It smooths only when there is an active model and BeforeDealing agrees; otherwise nothing is
    // redrawn.
    if (!core || !core->BeforeDealing())
        return;
    core->Smooth(method, radius);
    GetImgMgr()->DrawImage();
}

void ZVImgSmoothUI::on_checkBox_clicked(bool checked)
{
    // Each entry reads or changes the image under any work aside: it waits for the work's end.
    if (ZVBusyGuard::PostponeWhileAside(this, [this, checked] { on_checkBox_clicked(checked); }))
        return;
    if (checked) {
        // Default sets the radius to 2 and smooths, so ticking the box shows a preview straight
        // away.
        on_pushButtonDefault_clicked();
    } else if (ZVImgCore* core = GetImgCore()) {
        // Unticking drops the preview by resetting the working image and then redrawing.
        core->ResetCurImage();
        if (ZVImgMgr* mgr = GetImgMgr())
            mgr->DrawImage();
    }
    enabledUI(checked);
}

void ZVImgSmoothUI::on_horizontalSlider_valueChanged(int value)
{
    if (ZVBusyGuard::PostponeWhileAside(this, [this, value] { on_horizontalSlider_valueChanged(value); }))
        return;
    if (!ui->checkBox->isChecked())
        return;
    // A slow drag moves one step at a time and smooths only on release; a jump smooths at once.
    if (qAbs(m_nLastRadius - value) > 3)
        smoothNow(ui->comboBox->currentIndex(), value);
    // This is stored after the check, so the next step is measured from this value. A drag from 2
    // to 3 to 4 never smooths here, but a click that jumps from 2 to 9 differs by 7 and does.
    m_nLastRadius = value;
    ui->labelThreshold->setText(QString::number(value));
    ui->labelThreshold->setFocus(Qt::OtherFocusReason);
}

void ZVImgSmoothUI::on_pushButtonDefault_clicked()
{
    if (ZVBusyGuard::PostponeWhileAside(this, [this] { on_pushButtonDefault_clicked(); }))
        return;
    ui->labelThreshold->setFocus(Qt::OtherFocusReason);
    ui->labelThreshold->setText(QStringLiteral("2"));
    ui->horizontalSlider->setValue(2);
    // This smooths explicitly because setValue emits nothing when the slider already sits at 2.
    smoothNow(ui->comboBox->currentIndex(), ui->horizontalSlider->value());
}

void ZVImgSmoothUI::on_pushButtonApply_clicked()
{
    if (ZVBusyGuard::PostponeWhileAside(this, [this] { on_pushButtonApply_clicked(); }))
        return;
    if (GetImgCore())
        GetImgMgr()->SetAdjustApply();
}

void ZVImgSmoothUI::on_horizontalSlider_sliderReleased()
{
    if (ZVBusyGuard::PostponeWhileAside(this, [this] { on_horizontalSlider_sliderReleased(); }))
        return;
    // A release smooths once, for the radius the drag ended on.
    if (ui->checkBox->isChecked())
        smoothNow(ui->comboBox->currentIndex(), ui->horizontalSlider->value());
}

void ZVImgSmoothUI::on_comboBox_currentIndexChanged(int index)
{
    if (ZVBusyGuard::PostponeWhileAside(this, [this, index] { on_comboBox_currentIndexChanged(index); }))
        return;
    // Switching the method smooths again with the same radius.
    if (ui->checkBox->isChecked())
        smoothNow(index, ui->horizontalSlider->value());
}

void ZVImgSmoothUI::on_horizontalSlider_sliderPressed()
{
    // A press also smooths at the slider's current value, through the same guarded path as a
    // release.
    on_horizontalSlider_sliderReleased();
}

void ZVImgSmoothUI::on_pushButtonCancel_clicked()
{
    if (ZVBusyGuard::PostponeWhileAside(this, [this] { on_pushButtonCancel_clicked(); }))
        return;
    if (ZVImgCore* core = GetImgCore()) {
        // The preview is discarded before the controls are switched off.
        core->ResetCurImage();
        GetImgMgr()->DrawImage();
    }
    ui->checkBox->setChecked(false);
    enabledUI(false);
}

#include "moc_ZVImgSmoothUI.cpp"
