/*
 * Composes several images of the same size into one colour composite. The start check box
 * announces composing to the workspace through ZVImgCore::sNotify. Image events then ask the
 * manager for a fresh preview with Fluorescence(false), and OK asks for the final composite with
 * Fluorescence(true) and then stops composing. The spin boxes and arrow buttons hold the active
 * image's offset, and each change of either box goes to the model through setOffset. Preview
 * pictures arrive as heap QImages in the event data; they are scaled into the label and deleted
 * here.
 */
#include "ZVImgFluorescenceUI.h"

#include "ui_ZVImgFluorescenceUI.h"

#include "ZVBusyGuard.h"
#include "ZVGlobalClass.h"
#include "ZVImgCore.h"
#include "ZVMessageBox.h"

#include <QImage>
#include <QPixmap>
#include <QStyle>

ZVImgFluorescenceUI::ZVImgFluorescenceUI(QWidget* parent)
    : ZVImgPane(parent)
    , ui(new Ui_ZVImgFluorescenceUI)
{
    ui->setupUi(this);
    m_iControlUIType = 13;
    // The arrows carry no text; the style's arrows say which way each one moves the image.
    ui->pushButtonYPlus->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    ui->pushButtonYMinus->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    ui->pushButtonXMinus->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
    ui->pushButtonXPlus->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    SetFrameLayout(ui->verticalLayout, QString(QLatin1String("")));
    // OK has nothing to compose until composing starts.
    ui->pushButtonOK->setEnabled(false);
    ui->spinBoxX->installEventFilter(this);
    ui->spinBoxY->installEventFilter(this);
}

ZVImgFluorescenceUI::~ZVImgFluorescenceUI()
{
    delete ui;
}

void ZVImgFluorescenceUI::UpdateControlUI()
{
    ZVImgCore* core = GetImgCore();
    // Without an active model the boxes keep whatever they show.
    if (!core)
        return;
    // Read once: the first spin-box change already stores (its x, the previous y) in the model.
    const QPoint offset = core->m_ptOffset;
    ui->spinBoxX->setValue(offset.x());
    ui->spinBoxY->setValue(offset.y());
}

void ZVImgFluorescenceUI::UpdateObserver(int code, void* data)
{
    // When composing is off, or the code lies outside 0 to 25, nothing is previewed; the only work
    // left is freeing a preview picture so that it is not lost.
    if (!ui->checkBoxStart->isChecked() || code < 0 || code > 25) {
        // This panel owns the picture of every event 10 it receives.
        if (code == ZVIMG_NOTIFY_PREVIEW_IMAGE)
            delete static_cast<QImage*>(data);
        return;
    }
    switch (code) {
    case ZVIMG_NOTIFY_IMAGE_CHANGED:
    case ZVIMG_NOTIFY_PREVIEW_REFRESH:
    case ZVIMG_NOTIFY_OFFSET_CHANGED:
    case ZVIMG_NOTIFY_VIEW_CLOSED:
    case ZVIMG_NOTIFY_IMAGE_RESET:
    case ZVIMG_NOTIFY_THUMBNAIL_CHECKED:
        // Any change to what the composite is built from rebuilds the preview: the active image,
        // the offset, a ticked thumbnail or a closed view. A failed result clears the preview.
        if (GetImgCore())
            showMessageBox(static_cast<ZVIMG_RETURN_VALUE>(GetImgMgr()->Fluorescence(false)));
        break;
    case ZVIMG_NOTIFY_ALL_VIEWS_CLOSED:
    case ZVIMG_NOTIFY_COMPOSITE_STOP:
        // An end that comes from outside clears the picture and resets the panel as if the user
        // had stopped.
        clearPreview();
        stopByProgram();
        break;
    case ZVIMG_NOTIFY_PREVIEW_IMAGE:
        // Null data is skipped, and nothing is deleted for it.
        if (QImage* image = static_cast<QImage*>(data)) {
            // The pixmap is scaled to the width GetDpiTransfer gives for 350, keeping its aspect
            // ratio. It is a copy, so the image can be deleted right after.
            const QPixmap preview = QPixmap::fromImage(*image).scaledToWidth(ZVGlobalClass::GetDpiTransfer(350), Qt::FastTransformation);
            ui->labelImage->setPixmap(preview);
            delete image;
        }
        break;
    default:
        break;
    }
}

void ZVImgFluorescenceUI::showMessageBox(ZVIMG_RETURN_VALUE result)
{
    if (result == ZVIMG_RETURN_SIZE_MISMATCH)
        ZVMessageBox::about(this, tr("Fluorescence"), tr("Image size doesn't match."));
    // Every failure, including the size mismatch, leaves no stale preview behind.
    if (result != ZVIMG_RETURN_OK)
        clearPreview();
}

void ZVImgFluorescenceUI::setOffset()
{
    // The offset is the model's state: it changes after any work aside, in order.
    if (ZVBusyGuard::PostponeWhileAside(this, [this] { setOffset(); }))
        return;
    // Both boxes are read at each call, so a change in one box is stored together with the other
    // box's current value.
    if (ZVImgCore* core = GetImgCore())
        core->SetOffsetPoint(QPoint(ui->spinBoxX->value(), ui->spinBoxY->value()));
}

void ZVImgFluorescenceUI::clearPreview()
{
    ui->labelImage->setPixmap(QPixmap());
}

void ZVImgFluorescenceUI::startOrStop(bool checked)
{
    ZVImgCore::sNotify(ZVIMG_NOTIFY_COMPOSITE_TOGGLED, nullptr);
    bool hidden = !checked;
    // Listeners read the flag through the pointer during the call. The select button is shown only
    // while composing.
    ZVImgCore::sNotify(ZVIMG_NOTIFY_SELECT_BUTTON_HIDDEN, &hidden);
    if (checked) {
        ZVMessageBox::about(this, tr("Fluorescence"),
                            tr("Please select multiple images of the same size and different dye colors for fluorecence synthesis."));
        ui->checkBoxStart->setText(QObject::tr("Stop Color Composite"));
        ui->pushButtonOK->setEnabled(true);
    } else {
        clearPreview();
        ui->checkBoxStart->setText(QObject::tr("Start Color Composite"));
        ui->pushButtonOK->setEnabled(false);
        bool checkAll = false;
        // Stopping unticks every thumbnail, so the next start begins with no images selected.
        ZVImgCore::sNotify(ZVIMG_NOTIFY_ALL_THUMBNAILS_CHECKED, &checkAll);
    }
}

void ZVImgFluorescenceUI::stopByProgram()
{
    // setChecked does not emit clicked, so the change of state is run here by hand.
    ui->checkBoxStart->setChecked(false);
    startOrStop(false);
}

void ZVImgFluorescenceUI::on_checkBoxStart_clicked(bool checked)
{
    startOrStop(checked);
}

void ZVImgFluorescenceUI::on_pushButtonYMinus_clicked()
{
    // Each arrow moves the offset by one through its spin box; the box's value change then stores
    // it.
    ui->spinBoxY->setValue(ui->spinBoxY->value() - 1);
}

void ZVImgFluorescenceUI::on_pushButtonYPlus_clicked()
{
    ui->spinBoxY->setValue(ui->spinBoxY->value() + 1);
}

void ZVImgFluorescenceUI::on_spinBoxX_valueChanged(int value)
{
    Q_UNUSED(value)
    setOffset();
}

void ZVImgFluorescenceUI::on_spinBoxY_valueChanged(int value)
{
    Q_UNUSED(value)
    setOffset();
}

void ZVImgFluorescenceUI::on_pushButtonXMinus_clicked()
{
    ui->spinBoxX->setValue(ui->spinBoxX->value() - 1);
}

void ZVImgFluorescenceUI::on_pushButtonXPlus_clicked()
{
    ui->spinBoxX->setValue(ui->spinBoxX->value() + 1);
}

void ZVImgFluorescenceUI::on_pushButtonOK_clicked()
{
    if (ZVBusyGuard::PostponeWhileAside(this, [this] { on_pushButtonOK_clicked(); }))
        return;
    // The manager may show the new image at once: that activation refreshes this panel and
    // previews again inside this call.
    if (GetImgCore())
        showMessageBox(static_cast<ZVIMG_RETURN_VALUE>(GetImgMgr()->Fluorescence(true)));
    // Composing ends whether or not the composite succeeded.
    stopByProgram();
}

void ZVImgFluorescenceUI::on_pushButtonOrigin_clicked()
{
    // These are two value changes. The first stores (0, previous y) and the second stores (0, 0).
    ui->spinBoxX->setValue(0);
    ui->spinBoxY->setValue(0);
}

#include "moc_ZVImgFluorescenceUI.cpp"
