/*
 * Shows a 256-bin histogram of the active image for one channel, and applies levels from two spin
 * boxes that the drawing widget can also move. The channel index, 0 for all, 1 blue, 2 green or 3
 * red, chooses the checked button and the curve colour, and it is the channel passed to
 * calcHistogram and AdjustLevels. Each spin-box change applies levels through the model and
 * redraws. OK commits through the manager, and Cancel resets the working image. Histogram counts
 * and edits wait through ZVBusyGuard for any work aside.
 */
#include "ZVImgHistogramUI.h"

#include "ui_ZVImgHistogramUI.h"

#include "ZVBusyGuard.h"
#include "ZVHistogramDrawUI.h"
#include "ZVImgCore.h"

#include <QColor>

namespace
{
} // namespace

ZVImgHistogramUI::ZVImgHistogramUI(QWidget* parent)
    : ZVImgPane(parent)
    , ui(new Ui_ZVImgHistogramUI)
    , m_pHistogramDrawUI(nullptr)
    , m_nChannel(0)
{
    ui->setupUi(this);
    m_iControlUIType = 37;
    SetFrameLayout(ui->horizontalLayout, QString(QLatin1String("")));
    initUI();
    m_nChannel = 0;
}

ZVImgHistogramUI::~ZVImgHistogramUI()
{
    delete ui;
}

void ZVImgHistogramUI::initUI()
{
    // The drawing widget is created here and placed at the top of the vertical layout. Its drag
    // signals set the spin boxes, and the boxes' value changes then apply the levels.
    m_pHistogramDrawUI = new ZVHistogramDrawUI(this);
    m_pHistogramDrawUI->setObjectName(QStringLiteral("histogramDrawUI"));
    ui->verticalLayout->insertWidget(0, m_pHistogramDrawUI);
    ui->spinBoxLeft->setValue(0);
    ui->spinBoxRight->setValue(0);
    connect(m_pHistogramDrawUI, SIGNAL(sglSetLeftValue(int)), this, SLOT(slotSetLeftValue(int)));
    connect(m_pHistogramDrawUI, SIGNAL(sglSetRightValue(int)), this, SLOT(slotSetRightValue(int)));
}

void ZVImgHistogramUI::UpdateControlUI()
{
    // This resets the range to 0..255. The right box's change may apply those levels, and the
    // histogram is then counted again.
    ui->spinBoxLeft->setValue(0);
    ui->spinBoxRight->setValue(255);
    // This keeps the widget's right marker at 255 even when the box already held 255 and so
    // emitted nothing.
    m_pHistogramDrawUI->SetRightVal(255);
    doHistogram();
}

void ZVImgHistogramUI::UpdateObserver(int code, void* data)
{
    Q_UNUSED(code)
    Q_UNUSED(data)
}

void ZVImgHistogramUI::setButtonChecked()
{
    // All four buttons are cleared first so that exactly one ends up checked; a channel outside
    // 1..3 checks RGB.
    ui->pushButtonRGB->setChecked(false);
    ui->pushButtonR->setChecked(false);
    ui->pushButtonG->setChecked(false);
    ui->pushButtonB->setChecked(false);
    switch (m_nChannel) {
    case 1: ui->pushButtonB->setChecked(true); break;
    case 2: ui->pushButtonG->setChecked(true); break;
    case 3: ui->pushButtonR->setChecked(true); break;
    default: ui->pushButtonRGB->setChecked(true); break;
    }
}

void ZVImgHistogramUI::doHistogram()
{
    // Counted from the image that work aside leaves, never from the one under it.
    if (ZVBusyGuard::PostponeWhileAside(this, [this] { doHistogram(); }))
        return;
    setButtonChecked();
    QColor color = Qt::black;
    switch (m_nChannel) {
    case 1: color = Qt::blue; break;
    case 2: color = Qt::green; break;
    case 3: color = Qt::red; break;
    default: break;
    }
    // The array is zeroed, so an absent model draws an empty histogram rather than uninitialised
    // counts.
    int histogram[256] = {};
    if (ZVImgCore* core = GetImgCore())
        core->calcHistogram(m_nChannel, histogram);
    m_pHistogramDrawUI->SetHistogramData(histogram, color);
}

void ZVImgHistogramUI::selectChannel(int channel)
{
    // Only the displayed histogram changes; levels already applied stay until a spin box changes.
    m_nChannel = channel;
    doHistogram();
}

void ZVImgHistogramUI::on_pushButtonRGB_clicked()
{
    selectChannel(0);
}

void ZVImgHistogramUI::on_pushButtonR_clicked()
{
    selectChannel(3);
}

void ZVImgHistogramUI::on_pushButtonG_clicked()
{
    selectChannel(2);
}

void ZVImgHistogramUI::on_pushButtonB_clicked()
{
    selectChannel(1);
}

void ZVImgHistogramUI::on_pushButtonAuto_clicked()
{
    if (ZVBusyGuard::PostponeWhileAside(this, [this] { on_pushButtonAuto_clicked(); }))
        return;
    ZVImgCore* core = GetImgCore();
    // Equalizing happens only when BeforeDealing lets the model change, but the histogram is
    // counted again either way.
    if (core && core->BeforeDealing()) {
        core->EqualizeHistogram();
        GetImgMgr()->DrawImage();
    }
    doHistogram();
}

void ZVImgHistogramUI::slotSetLeftValue(int value)
{
    ui->spinBoxLeft->setValue(value);
}

void ZVImgHistogramUI::slotSetRightValue(int value)
{
    ui->spinBoxRight->setValue(value);
}

void ZVImgHistogramUI::applyLevels()
{
    ZVImgCore* core = GetImgCore();
    if (!core)
        return;
    // Levels of a large image are worked out aside (the model does that); the step is named
    // unless a longer one around it, such as an open, names itself already.
    const QSize size = core->GetImageSize();
    // Width times height is formed in 64 bits: a 50000 by 50000 image has 2.5 billion pixels,
    // which is more than an int holds.
    const ZVBusyGuard busy(tr("Adjusting levels..."),
                           qint64(size.width()) * size.height() >= ZVBusyGuard::CopyAsidePixels && !ZVBusyGuard::IsBusy());
    // The guard lives until return, so it covers the adjustment and the redraw, and also the early
    // return when BeforeDealing refuses.
    if (!core->BeforeDealing())
        return;
    core->AdjustLevels(m_nChannel, ui->spinBoxLeft->value(), ui->spinBoxRight->value());
    GetImgMgr()->DrawImage();
}

void ZVImgHistogramUI::on_spinBoxLeft_valueChanged(int value)
{
    if (ZVBusyGuard::PostponeWhileAside(this, [this, value] { on_spinBoxLeft_valueChanged(value); }))
        return;
    // Until IsUIInitialized holds, a change only alters the box: no marker moves and no levels are
    // applied.
    if (!IsUIInitialized())
        return;
    // This moves the widget's left marker to match, then applies both bounds together.
    m_pHistogramDrawUI->SetLeftVal(value);
    applyLevels();
}

void ZVImgHistogramUI::on_spinBoxRight_valueChanged(int value)
{
    if (ZVBusyGuard::PostponeWhileAside(this, [this, value] { on_spinBoxRight_valueChanged(value); }))
        return;
    if (!IsUIInitialized())
        return;
    m_pHistogramDrawUI->SetRightVal(value);
    applyLevels();
}

void ZVImgHistogramUI::on_pushButtonOK_clicked()
{
    if (ZVBusyGuard::PostponeWhileAside(this, [this] { on_pushButtonOK_clicked(); }))
        return;
    if (GetImgCore())
        GetImgMgr()->SetAdjustApply();
}

void ZVImgHistogramUI::on_pushButtonCancel_clicked()
{
    if (ZVBusyGuard::PostponeWhileAside(this, [this] { on_pushButtonCancel_clicked(); }))
        return;
    // Setting the boxes back may first apply levels of 0..255. ResetCurImage runs after them, so
    // no level result survives the reset.
    ui->spinBoxLeft->setValue(0);
    ui->spinBoxRight->setValue(255);
    if (ZVImgCore* core = GetImgCore()) {
        core->ResetCurImage();
        GetImgMgr()->DrawImage();
    }
    // The histogram is counted again from the reset image.
    doHistogram();
}

#include "moc_ZVImgHistogramUI.cpp"
