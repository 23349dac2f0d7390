/*
 * Lets the user preview and then commit tone changes (brightness, contrast, gamma, saturation,
 * sharpening), a threshold, or a colour-channel operation on the active image of an image manager.
 * Each control change calls into ZVImgCore, which rewrites the working image ZVImgCore::s_curImg;
 * Apply commits it and Cancel brings the backup ZVImgCore::s_bakImg back. Each image's pending
 * operation and threshold and channel settings live in m_lstStates, keyed by its core. While code
 * sets controls itself, m_bShowing makes the handlers ignore the changes, and
 * ZVBusyGuard::PostponeWhileAside reruns a handler later while work runs aside. A previews object,
 * either an external one or the pane's own, is opened on the first preview and told at the end
 * whether to keep or restore.
 */
#include "ZVHostAdjustUI.h"

#include "ZVBusyGuard.h"
#include "ZVImgCore.h"
#include "ZVImgMgr.h"
#include "ZVMessageBox.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <atomic>
#include <cmath>
#include <cstring>

namespace
{
// Row indexes of the adjustment sliders. They also index adjustRecords(), m_lstAdjustSliders,
// m_lstAdjustBoxes and m_lstAdjustDefaults, and AdjustCount (5) is the number of rows.
enum AdjustIndex
{
    IndexBrightness,
    IndexContrast,
    IndexGamma,
    IndexSaturation,
    IndexSharpen,
    AdjustCount
};

// The records of the parameter block in the order of the sliders.
QList<_tagZVPARAM_RANGE> adjustRecords(const _tagZVIMG_PARAM& param)
{
    // The order must match AdjustIndex, because applyRanges() reads records.at(i) for slider i.
    return {param.tBrightness, param.tContrast, param.tGamma, param.tSaturation, param.tSharpen};
}

// The gamma record counts hundredths; its step (100) is that scale.
double gammaScale(const _tagZVPARAM_RANGE& record)
{
    // A step of zero or less falls back to 100. With step 100, a record value of 150 shows as 1.50
    // in the gamma box.
    return record.nStep > 0 ? double(record.nStep) : 100.0;
}

// The gamma for @p hundredths: the model stores 100 x gamma truncated in single precision, so
// a value that would come out one lower (0.29f x 100 is 28.99998) is nudged up to keep it.
float gammaOf(int hundredths)
{
    float gamma = float(hundredths) / 100.0f;
    // std::nextafter moves the value by one representable float toward larger values, so a
    // truncating reader gets the whole hundredths back.
    if (int(100.0f * gamma) < hundredths)
        gamma = std::nextafter(gamma, 10.0f);
    return gamma;
}

// Whether the working image is its backup: an apply then changes nothing. Integer samples are
// equal when their bytes are: rows are compared on OpenCV's threads, and the comparison ends at
// the first row that differs, which for an adjusted image is one of the first.
bool workingIsBackup()
{
    const cv::Mat& cur = ZVImgCore::s_curImg;
    const cv::Mat& bak = ZVImgCore::s_bakImg;
    // A different size or type already means the images differ.
    if (cur.size() != bak.size() || cur.type() != bak.type())
        return false;
    // Two empty matrices of the same type count as equal, and a shared buffer is trivially equal
    // to itself.
    if (cur.empty() || cur.data == bak.data)
        return true;
    // Floating-point samples: 0 and -0 are equal samples of different bytes.
    if (cur.dims != 2 || cur.depth() >= CV_32F)
        return cv::norm(cur, bak, cv::NORM_INF) == 0.0;
    // Only the samples of a row are compared (cols x element size), not any padding the row step
    // may add between rows.
    const size_t bytes = cur.cols * cur.elemSize();
    // The flag is shared by all the range bodies. Each body checks it before every row, so the
    // others stop once one of them finds a difference.
    std::atomic_bool differs{false};
    // parallel_for_ splits the rows into ranges run on OpenCV's threads, and it returns only after
    // every range has finished.
    cv::parallel_for_(cv::Range(0, cur.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end && !differs.load(std::memory_order_relaxed); ++y) {
            if (std::memcmp(cur.ptr(y), bak.ptr(y), bytes) != 0)
                differs.store(true, std::memory_order_relaxed);
        }
    });
    return !differs.load();
}

// Whether work on the working image is long enough to show the busy state.
bool largeWorkingImage()
{
    // total() counts pixels as size_t; it is widened to qint64 for the comparison with the guard's
    // threshold.
    return qint64(ZVImgCore::s_curImg.total()) >= ZVBusyGuard::CopyAsidePixels;
}

// Strong focus lets a click or Tab give the slider focus. eventFilter() lets the wheel through
// only to a focused slider.
QSlider* makeSlider(const QString& name, QWidget* parent)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(name);
    slider->setFocusPolicy(Qt::StrongFocus);
    return slider;
}

// A group of @p parent titled @p title, ticked to start its operation when @p checkable, with
// its grid of label, control and number box columns.
QGridLayout* makeGroup(QGroupBox*& group, const QString& title, const QString& name, bool checkable, QWidget* parent)
{
    group = new QGroupBox(title, parent);
    group->setObjectName(name);
    group->setCheckable(checkable);
    // A checkable group starts unticked, so its operation starts only when the user ticks it.
    if (checkable)
        group->setChecked(false);
    auto* grid = new QGridLayout(group);
    grid->setHorizontalSpacing(8);
    // Column 1 holds the sliders, so they take the extra width.
    grid->setColumnStretch(1, 1);
    return grid;
}

QLabel* makeLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}
} // namespace

// Builds the three groups and the Apply and Cancel buttons, and installs the event filter on the
// controls. It starts disabled until SetImageManager() supplies a manager with an active image.
ZVHostAdjustUI::ZVHostAdjustUI(QWidget* parent)
    : ZVPane(parent)
{
    setObjectName(QStringLiteral("ZVHostAdjustUI"));
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    // A default-constructed parameter block supplies the first ranges and values; showState()
    // replaces them with the image's own later.
    const _tagZVIMG_PARAM param;
    buildAdjustments(param);
    buildThreshold();
    buildChannels();
    layout->addWidget(m_pAdjustGroup);
    layout->addWidget(m_pThresholdGroup);
    layout->addWidget(m_pChannelsGroup);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_pApply = new QPushButton(tr("Apply"), this);
    m_pApply->setObjectName(QStringLiteral("pushButtonApply"));
    m_pCancel = new QPushButton(tr("Cancel"), this);
    m_pCancel->setObjectName(QStringLiteral("pushButtonCancel"));
    buttons->addWidget(m_pApply);
    buttons->addWidget(m_pCancel);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(m_pApply, SIGNAL(clicked()), this, SLOT(slotApply()));
    connect(m_pCancel, SIGNAL(clicked()), this, SLOT(slotCancel()));

    // Hands the layout to the pane with an empty title.
    SetFrameLayout(layout, QString(QLatin1String("")));
    // The boxes, threshold and channel controls go to ZVPane::eventFilter; only the sliders are
    // handled by this class's eventFilter().
    for (QAbstractSpinBox* box : qAsConst(m_lstAdjustBoxes))
        box->installEventFilter(this);
    for (QWidget* watched : std::initializer_list<QWidget*>{m_pThresholdBox, m_pMaximumBox, m_pThresholdType,
                                                            m_pChannelMode, m_pChannel, m_pThresholdSlider,
                                                            m_pMaximumSlider})
        watched->installEventFilter(this);
    for (QSlider* slider : qAsConst(m_lstAdjustSliders))
        slider->installEventFilter(this);
    // The pane's own previews object is the fallback. SetPreviews(nullptr) connects its
    // end-of-preview signal.
    m_pOwnPreviews = new ZVHostPreviews(this);
    SetPreviews(nullptr);
    setEnabled(false);
}

ZVHostAdjustUI::~ZVHostAdjustUI() = default;

// Returns the external previews object while it still exists, otherwise the pane's own one.
ZVHostPreviews* ZVHostAdjustUI::previews() const
{
    return m_pPreviews ? m_pPreviews.data() : m_pOwnPreviews;
}

void ZVHostAdjustUI::SetPreviews(ZVHostPreviews* previews)
{
    // The signal is disconnected from the old object before switching, so only one previews object
    // at a time can end the pane's preview.
    disconnect(this->previews(), SIGNAL(sglEndPreview(ZVImgCore*, int)), this, SLOT(slotEndPreview(ZVImgCore*, int)));
    m_pPreviews = previews;
    connect(this->previews(), SIGNAL(sglEndPreview(ZVImgCore*, int)), this, SLOT(slotEndPreview(ZVImgCore*, int)));
}

// Reacts only to the Tone panel ending on the active image.
void ZVHostAdjustUI::slotEndPreview(ZVImgCore* core, int panel)
{
    // Only the image the panel acts on (the active one, in the working pair) can be brought back.
    if (panel == ZVHostPreviews::Tone && m_pManager && m_pManager->m_pImgCore == core)
        EndPreview();
}

// Builds one row per AdjustIndex. The box drives its slider, and the slider drives
// slotAdjustmentMoved(), which writes the value back into the box under a signal blocker.
void ZVHostAdjustUI::buildAdjustments(const _tagZVIMG_PARAM& param)
{
    QGridLayout* grid = makeGroup(m_pAdjustGroup, tr("Adjustments"), QStringLiteral("groupBoxAdjustments"), false, this);
    const struct
    {
        const char* name;
        const char* text;
    } rows[AdjustCount] = {{"Brightness", QT_TR_NOOP("Brightness")},
                           {"Contrast", QT_TR_NOOP("Contrast")},
                           {"Gamma", QT_TR_NOOP("Gamma")},
                           {"Saturation", QT_TR_NOOP("Saturation")},
                           {"Sharpen", QT_TR_NOOP("Sharpening")}};
    for (int i = 0; i < AdjustCount; ++i) {
        const QString name = QString::fromLatin1(rows[i].name);
        QSlider* slider = makeSlider(QStringLiteral("slider") + name, m_pAdjustGroup);
        QAbstractSpinBox* box = nullptr;
        if (i == IndexGamma) {
            auto* gamma = new QDoubleSpinBox(m_pAdjustGroup);
            gamma->setDecimals(2);
            gamma->setSingleStep(0.01);
            connect(gamma, QOverload<double>::of(&QDoubleSpinBox::valueChanged), slider,
                    [this, slider](double value) { slider->setValue(int(std::lround(value * m_dGammaScale))); });
            box = gamma;
        } else {
            auto* number = new QSpinBox(m_pAdjustGroup);
            connect(number, SIGNAL(valueChanged(int)), slider, SLOT(setValue(int)));
            box = number;
        }
        box->setObjectName(QStringLiteral("spinBox") + name);
        // With keyboard tracking off, the value changes on Enter or when focus leaves, not on
        // every digit typed, so the image is not recomputed for each keystroke.
        box->setKeyboardTracking(false);
        box->setAlignment(Qt::AlignRight);
        connect(slider, SIGNAL(valueChanged(int)), this, SLOT(slotAdjustmentMoved(int)));
        grid->addWidget(makeLabel(tr(rows[i].text), m_pAdjustGroup), i, 0);
        grid->addWidget(slider, i, 1);
        grid->addWidget(box, i, 2);
        m_lstAdjustSliders.append(slider);
        m_lstAdjustBoxes.append(box);
    }
    // values = true also shows the default block's values, not only its ranges.
    applyRanges(param, true);
}

// Builds two linked slider-and-box rows over 0..255 and a type combo whose item data are OpenCV
// threshold flags.
void ZVHostAdjustUI::buildThreshold()
{
    QGridLayout* grid = makeGroup(m_pThresholdGroup, tr("Threshold"), QStringLiteral("groupBoxThreshold"), true, this);

    const auto addRow = [this, grid](int row, const QString& name, const QString& text, int value, QSlider*& slider,
                                     QSpinBox*& box) {
        slider = makeSlider(QStringLiteral("slider") + name, m_pThresholdGroup);
        slider->setRange(0, 255);
        slider->setValue(value);
        box = new QSpinBox(m_pThresholdGroup);
        box->setObjectName(QStringLiteral("spinBox") + name);
        box->setRange(0, 255);
        box->setValue(value);
        box->setKeyboardTracking(false);
        box->setAlignment(Qt::AlignRight);
        // The box-to-slider and slider-to-box loop ends because setValue emits only when the value
        // changes.
        connect(box, SIGNAL(valueChanged(int)), slider, SLOT(setValue(int)));
        connect(slider, SIGNAL(valueChanged(int)), box, SLOT(setValue(int)));
        // Only the slider starts the work, so a change typed into the box previews once.
        connect(slider, SIGNAL(valueChanged(int)), this, SLOT(slotThresholdChanged()));
        grid->addWidget(makeLabel(text, m_pThresholdGroup), row, 0);
        grid->addWidget(slider, row, 1);
        grid->addWidget(box, row, 2);
    };
    addRow(0, QStringLiteral("Threshold"), tr("Threshold"), 128, m_pThresholdSlider, m_pThresholdBox);
    addRow(1, QStringLiteral("Maximum"), tr("Maximum"), 255, m_pMaximumSlider, m_pMaximumBox);

    m_pThresholdType = new QComboBox(m_pThresholdGroup);
    m_pThresholdType->setObjectName(QStringLiteral("comboBoxThresholdType"));
    m_pThresholdType->addItem(tr("Binary"), int(cv::THRESH_BINARY));
    m_pThresholdType->addItem(tr("Binary Inverted"), int(cv::THRESH_BINARY_INV));
    m_pThresholdType->addItem(tr("Truncate"), int(cv::THRESH_TRUNC));
    m_pThresholdType->addItem(tr("To Zero"), int(cv::THRESH_TOZERO));
    m_pThresholdType->addItem(tr("To Zero Inverted"), int(cv::THRESH_TOZERO_INV));
    // Otsu's flag is combined with binary; slotThresholdChanged() tests the THRESH_OTSU bit of
    // this value.
    m_pThresholdType->addItem(tr("Binary, Otsu's Threshold"), int(cv::THRESH_BINARY | cv::THRESH_OTSU));
    grid->addWidget(makeLabel(tr("Type"), m_pThresholdGroup), 2, 0);
    grid->addWidget(m_pThresholdType, 2, 1, 1, 2);
    connect(m_pThresholdType, SIGNAL(currentIndexChanged(int)), this, SLOT(slotThresholdChanged()));
    connect(m_pThresholdGroup, SIGNAL(toggled(bool)), this, SLOT(slotThresholdToggled(bool)));
}

void ZVHostAdjustUI::buildChannels()
{
    QGridLayout* grid = makeGroup(m_pChannelsGroup, tr("Colour Channels"), QStringLiteral("groupBoxChannels"), true, this);

    m_pChannelMode = new QComboBox(m_pChannelsGroup);
    m_pChannelMode->setObjectName(QStringLiteral("comboBoxChannelMode"));
    // The mode data 0, 1 and 2 go to ColorDecomposition() as they are; index 2 is also the invert
    // case in enableChannel().
    m_pChannelMode->addItem(tr("Clear the Channel"), 0);
    m_pChannelMode->addItem(tr("Keep the Channel Only"), 1);
    m_pChannelMode->addItem(tr("Invert the Colours"), 2);
    // Planes in OpenCV's order: 0 blue, 1 green, 2 red.
    m_pChannel = new QComboBox(m_pChannelsGroup);
    m_pChannel->setObjectName(QStringLiteral("comboBoxChannel"));
    m_pChannel->addItem(tr("Red"), 2);
    m_pChannel->addItem(tr("Green"), 1);
    m_pChannel->addItem(tr("Blue"), 0);
    grid->addWidget(makeLabel(tr("Mode"), m_pChannelsGroup), 0, 0);
    grid->addWidget(m_pChannelMode, 0, 1);
    grid->addWidget(makeLabel(tr("Channel"), m_pChannelsGroup), 1, 0);
    grid->addWidget(m_pChannel, 1, 1);
    connect(m_pChannelMode, SIGNAL(currentIndexChanged(int)), this, SLOT(slotChannelsChanged()));
    connect(m_pChannel, SIGNAL(currentIndexChanged(int)), this, SLOT(slotChannelsChanged()));
    connect(m_pChannelsGroup, SIGNAL(toggled(bool)), this, SLOT(slotChannelsToggled(bool)));
}

// Sets each slider's and box's range and steps from its record, and records the defaults and the
// gamma scale. m_bShowing is raised so these changes never reach the image, and its previous value
// is restored so a caller that had already raised it keeps it.
void ZVHostAdjustUI::applyRanges(const _tagZVIMG_PARAM& param, bool values)
{
    const QList<_tagZVPARAM_RANGE> records = adjustRecords(param);
    const bool showing = m_bShowing;
    m_bShowing = true;
    m_lstAdjustDefaults.clear();
    for (int i = 0; i < AdjustCount; ++i) {
        const _tagZVPARAM_RANGE& record = records.at(i);
        QSlider* slider = m_lstAdjustSliders.at(i);
        QAbstractSpinBox* box = m_lstAdjustBoxes.at(i);
        // The span is at least 1. For example, the range -100..100 gives span 200 and a page step
        // of max(step, 10).
        const int span = std::max(1, record.nMax - record.nMin);
        slider->setRange(record.nMin, record.nMax);
        if (i == IndexGamma) {
            const double scale = gammaScale(record);
            auto* gamma = static_cast<QDoubleSpinBox*>(box);
            gamma->setRange(record.nMin / scale, record.nMax / scale);
            slider->setSingleStep(1);
            // The gamma slider moves one hundredth per step, and a twentieth of its span per page.
            slider->setPageStep(std::max(1, span / 20));
        } else {
            auto* number = static_cast<QSpinBox*>(box);
            number->setRange(record.nMin, record.nMax);
            number->setSingleStep(std::max(1, record.nStep));
            slider->setSingleStep(std::max(1, record.nStep));
            slider->setPageStep(std::max(std::max(1, record.nStep), span / 20));
        }
        m_lstAdjustDefaults.append(record.nDefault);
        if (i == IndexGamma)
            m_dGammaScale = gammaScale(record);
        if (values)
            showAdjustment(i, qBound(record.nMin, record.nValue, record.nMax));
    }
    m_bShowing = showing;
}

// Sets the slider, then the box with its signals blocked, so the box cannot set the slider again.
// A gamma value of 125 shows as 1.25 at scale 100.
void ZVHostAdjustUI::showAdjustment(int index, int value)
{
    const bool showing = m_bShowing;
    m_bShowing = true;
    m_lstAdjustSliders.at(index)->setValue(value);
    QAbstractSpinBox* box = m_lstAdjustBoxes.at(index);
    const QSignalBlocker blocker(box);
    if (auto* gamma = qobject_cast<QDoubleSpinBox*>(box))
        gamma->setValue(value / m_dGammaScale);
    else
        static_cast<QSpinBox*>(box)->setValue(value);
    m_bShowing = showing;
}

ZVImgMgr* ZVHostAdjustUI::GetImageManager() const
{
    return m_pManager;
}

// NoOperation when there is no manager, no active image, or no state recorded for it. Unlike
// stateOf(), this never adds or prunes entries.
ZVHostAdjustUI::Operation ZVHostAdjustUI::GetOperation() const
{
    ZVImgCore* core = m_pManager ? m_pManager->m_pImgCore : nullptr;
    for (const ImageState& state : m_lstStates) {
        if (core && state.core == core)
            return state.operation;
    }
    return NoOperation;
}

// Drops the entries whose core reads null, then finds or appends the entry for @p core. The
// returned pointer points into m_lstStates and holds only until the list next changes.
ZVHostAdjustUI::ImageState* ZVHostAdjustUI::stateOf(ZVImgCore* core)
{
    // The states of closed images go.
    for (int i = m_lstStates.size() - 1; i >= 0; --i) {
        if (!m_lstStates.at(i).core)
            m_lstStates.removeAt(i);
    }
    if (!core)
        return nullptr;
    for (ImageState& state : m_lstStates) {
        if (state.core == core)
            return &state;
    }
    ImageState state;
    state.core = core;
    m_lstStates.append(state);
    return &m_lstStates.last();
}

// The pane is enabled only when the manager has an active image.
void ZVHostAdjustUI::SetImageManager(ZVImgMgr* manager)
{
    m_pManager = manager;
    setEnabled(manager && manager->m_pImgCore);
    showState();
}

// Keeps m_bShowing raised for the whole refresh, so no control change previews. Ranges come from
// the image's parameters (defaults without an image), and a group is ticked only when its
// operation is pending.
void ZVHostAdjustUI::showState()
{
    ZVImgCore* core = m_pManager ? m_pManager->m_pImgCore : nullptr;
    const ImageState* state = stateOf(core);
    m_bShowing = true;
    applyRanges(core ? core->GetImageParameter() : _tagZVIMG_PARAM(), true);
    if (state) {
        m_pThresholdSlider->setValue(state->threshold);
        m_pMaximumSlider->setValue(state->maximum);
        // findData returns -1 for an unknown flag, which falls back to the first item.
        m_pThresholdType->setCurrentIndex(std::max(0, m_pThresholdType->findData(state->thresholdType)));
        m_pChannelMode->setCurrentIndex(state->channelMode);
        m_pChannel->setCurrentIndex(std::max(0, m_pChannel->findData(state->channel)));
    }
    m_pThresholdGroup->setChecked(state && state->operation == Thresholding);
    m_pChannelsGroup->setChecked(state && state->operation == Channels);
    enableChannel();
    m_bShowing = false;
}

void ZVHostAdjustUI::enableChannel()
{
    // Inverting takes every colour plane: no channel to choose.
    m_pChannel->setEnabled(m_pChannelsGroup->isChecked() && m_pChannelMode->currentIndex() != 2);
}

// Returns every control to its default and unticks both groups without touching the image.
void ZVHostAdjustUI::resetControls()
{
    m_bShowing = true;
    for (int i = 0; i < m_lstAdjustSliders.size(); ++i)
        showAdjustment(i, m_lstAdjustDefaults.value(i));
    m_pThresholdGroup->setChecked(false);
    m_pChannelsGroup->setChecked(false);
    m_bShowing = false;
}

ZVImgCore* ZVHostAdjustUI::loadedCore() const
{
    ZVImgCore* core = m_pManager ? m_pManager->m_pImgCore : nullptr;
    // The active core counts only when BeforeDealing() returns true; otherwise the handlers do
    // nothing.
    return core && core->BeforeDealing() ? core : nullptr;
}

// Returns the core to preview on and records @p operation as its pending one, or null without a
// usable image. Only one kind of operation is pending per image at a time.
ZVImgCore* ZVHostAdjustUI::begin(Operation operation)
{
    ZVImgCore* core = loadedCore();
    if (!core)
        return nullptr;
    // The record opens with the first preview on the image; a dye preview there ends first.
    previews()->Open(core, ZVHostPreviews::Tone);
    ImageState* state = stateOf(core);
    if (state->operation != NoOperation && state->operation != operation) {
        // A threshold or a channel operation starts from the image as last applied: the other
        // kind's preview goes, and its controls show their defaults again.
        core->MatBakCloneToCur();
        // The previous kind's controls are reset without running their handlers.
        m_bShowing = true;
        if (state->operation == Adjustment) {
            for (int i = 0; i < m_lstAdjustSliders.size(); ++i)
                showAdjustment(i, m_lstAdjustDefaults.value(i));
        }
        if (state->operation == Thresholding)
            m_pThresholdGroup->setChecked(false);
        if (state->operation == Channels)
            m_pChannelsGroup->setChecked(false);
        m_bShowing = false;
    }
    state->operation = operation;
    return core;
}

// Clears the active image's pending operation and shows the defaults again.
void ZVHostAdjustUI::finish()
{
    ZVImgCore* core = m_pManager ? m_pManager->m_pImgCore : nullptr;
    if (ImageState* state = stateOf(core))
        state->operation = NoOperation;
    resetControls();
}

// Saves the threshold and channel controls into the active image's state, so showState() brings
// them back when that image becomes active again.
void ZVHostAdjustUI::storeSettings()
{
    ZVImgCore* core = m_pManager ? m_pManager->m_pImgCore : nullptr;
    ImageState* state = stateOf(core);
    if (!state)
        return;
    state->threshold = m_pThresholdSlider->value();
    state->maximum = m_pMaximumSlider->value();
    state->thresholdType = m_pThresholdType->currentData().toInt();
    state->channelMode = m_pChannelMode->currentIndex();
    state->channel = m_pChannel->currentData().toInt();
}

void ZVHostAdjustUI::redraw()
{
    if (m_pManager)
        m_pManager->DrawImage();
}

// The sender is the adjustment slider whose value changed.
void ZVHostAdjustUI::slotAdjustmentMoved(int value)
{
    adjust(qobject_cast<QSlider*>(sender()), value);
}

void ZVHostAdjustUI::adjust(QSlider* slider, int value)
{
    // A value that arrives while work runs aside (a slider's posted change) maps the image that
    // work leaves, never the one under it.
    if (ZVBusyGuard::PostponeWhileAside(this, [this, later = QPointer<QSlider>(slider), value] {
            if (later)
                adjust(later, value);
        }))
        return;
    // -1 when the sender is not an adjustment slider.
    const int index = m_lstAdjustSliders.indexOf(slider);
    if (index < 0)
        return;
    // Changes made by code, such as resets and range updates, never reach the image.
    if (m_bShowing)
        return;
    // Writes a dragged value into the box; for example, slider 125 on gamma shows 1.25.
    showAdjustment(index, value);
    // The first value of a run takes the image's base aside (the model does that) on a large
    // image; the values after it map the base on OpenCV's threads.
    const ZVBusyGuard busy(tr("Adjusting..."), largeWorkingImage() && !ZVBusyGuard::IsBusy());
    // begin() may first bring back the backup when a threshold or channel preview was pending.
    ZVImgCore* core = begin(Adjustment);
    if (!core)
        return;
    bool changed = false;
    switch (index) {
    case IndexBrightness: changed = core->Bright(value); break;
    case IndexContrast: changed = core->Contrast(value); break;
    // The gamma value in hundredths becomes a float gamma through gammaOf().
    case IndexGamma: changed = core->Gamma(gammaOf(value)); break;
    case IndexSaturation: changed = core->Saturate(value); break;
    default: changed = core->Sharpen(value); break;
    }
    // Redraws only when the model reports a change.
    if (changed)
        redraw();
}

void ZVHostAdjustUI::slotThresholdToggled(bool on)
{
    if (ZVBusyGuard::PostponeWhileAside(this, [this, on] { slotThresholdToggled(on); }))
        return;
    if (m_bShowing)
        return;
    // Ticking previews with the current settings, and unticking cancels whatever operation is
    // pending.
    if (on)
        slotThresholdChanged();
    else
        slotCancel();
}

void ZVHostAdjustUI::slotThresholdChanged()
{
    if (ZVBusyGuard::PostponeWhileAside(this, [this] { slotThresholdChanged(); }))
        return;
    if (m_bShowing)
        return;
    // Settings are stored even while the group is unticked, so they survive switching images.
    storeSettings();
    if (!m_pThresholdGroup->isChecked())
        return;
    const ZVBusyGuard busy(tr("Adjusting..."), largeWorkingImage() && !ZVBusyGuard::IsBusy());
    ZVImgCore* core = begin(Thresholding);
    if (!core) {
        // The blocker keeps the unticking from running slotThresholdToggled() and with it
        // slotCancel().
        const QSignalBlocker blocker(m_pThresholdGroup);
        m_pThresholdGroup->setChecked(false);
        return;
    }
    const int type = m_pThresholdType->currentData().toInt();
    // Returns the threshold actually used, which differs from the slider's value only under Otsu's
    // method.
    const double used = core->Threshold(m_pThresholdSlider->value(), m_pMaximumSlider->value(), type);
    // Otsu's method finds the threshold itself: the value box shows the one it used.
    if (type & cv::THRESH_OTSU) {
        // Raising m_bShowing keeps this slider change, and the box it updates, from calling this
        // slot again.
        m_bShowing = true;
        m_pThresholdSlider->setValue(int(used));
        m_bShowing = false;
    }
    redraw();
}

void ZVHostAdjustUI::slotChannelsToggled(bool on)
{
    if (ZVBusyGuard::PostponeWhileAside(this, [this, on] { slotChannelsToggled(on); }))
        return;
    // Runs even while showing, so the channel combo follows the tick.
    enableChannel();
    if (m_bShowing)
        return;
    if (on)
        slotChannelsChanged();
    else
        slotCancel();
}

void ZVHostAdjustUI::slotChannelsChanged()
{
    if (ZVBusyGuard::PostponeWhileAside(this, [this] { slotChannelsChanged(); }))
        return;
    if (m_bShowing)
        return;
    enableChannel();
    storeSettings();
    if (!m_pChannelsGroup->isChecked())
        return;
    // The planes to clear or invert are colour planes of 8 or 16 bits.
    ZVImgCore* core = loadedCore();
    // For example, a grey image (one channel) or a float image is refused here before any preview
    // starts.
    if (core && (ZVImgCore::s_curImg.channels() < 3 || ZVImgCore::s_bakImg.channels() < 3
                 || (ZVImgCore::s_bakImg.depth() != CV_8U && ZVImgCore::s_bakImg.depth() != CV_16U))) {
        {
            // The group is unticked silently, so no cancel runs and nothing was changed.
            const QSignalBlocker blocker(m_pChannelsGroup);
            m_pChannelsGroup->setChecked(false);
        }
        ZVMessageBox::about(this, tr("Colour Channels"), tr("The image has no colour channels."));
        return;
    }
    const ZVBusyGuard busy(tr("Adjusting..."), largeWorkingImage() && !ZVBusyGuard::IsBusy());
    core = begin(Channels);
    if (!core) {
        const QSignalBlocker blocker(m_pChannelsGroup);
        m_pChannelsGroup->setChecked(false);
        return;
    }
    // Passes the mode data (0 clear, 1 keep only, 2 invert) and the plane index (2 red, 1 green, 0
    // blue).
    core->ColorDecomposition(m_pChannelMode->currentData().toInt(), m_pChannel->currentData().toInt());
    redraw();
}

void ZVHostAdjustUI::slotApply()
{
    if (ZVBusyGuard::PostponeWhileAside(this, [this] { slotApply(); }))
        return;
    ZVImgCore* core = loadedCore();
    ImageState* state = stateOf(core);
    // With nothing pending, Apply only resets the controls.
    if (!state || state->operation == NoOperation) {
        resetControls();
        return;
    }
    const ZVBusyGuard busy(tr("Applying..."), largeWorkingImage() && !ZVBusyGuard::IsBusy());
    // An unchanged image is left as it is: its flag may go back before anything is committed.
    if (workingIsBackup()) {
        // An unchanged image is restored in the previews and is not marked modified.
        previews()->Restore(core, ZVHostPreviews::Tone);
    } else {
        core->m_bModified = true;
        previews()->Keep(core, ZVHostPreviews::Tone);
    }
    // The committed image is where the next adjustment starts: the values go back to their
    // defaults, and the working image, which holds the backup's pixels, stays as it is.
    core->ApplyAdjustment();
    finish();
    redraw();
}

// Brings back the backup only when an operation is pending, then clears the pending operation and
// resets the controls.
void ZVHostAdjustUI::slotCancel()
{
    if (ZVBusyGuard::PostponeWhileAside(this, [this] { slotCancel(); }))
        return;
    ZVImgCore* core = loadedCore();
    ImageState* state = stateOf(core);
    if (state && state->operation != NoOperation) {
        const ZVBusyGuard busy(tr("Restoring the image..."), largeWorkingImage() && !ZVBusyGuard::IsBusy());
        core->MatBakCloneToCur();
        redraw();
        previews()->Restore(core, ZVHostPreviews::Tone);
    }
    finish();
}

void ZVHostAdjustUI::EndPreview()
{
    // Cancels only when something is pending on the active image.
    if (GetOperation() != NoOperation)
        slotCancel();
}

bool ZVHostAdjustUI::eventFilter(QObject* watched, QEvent* event)
{
    if (auto* slider = qobject_cast<QSlider*>(watched)) {
        // A wheel over an unfocused slider is swallowed, so scrolling the pane does not move it.
        // Other slider events pass on, and other widgets go to ZVPane::eventFilter.
        if (event->type() == QEvent::Wheel && !slider->hasFocus()) {
            event->ignore();
            return true;
        }
        return false;
    }
    return ZVPane::eventFilter(watched, event);
}

#include "moc_ZVHostAdjustUI.cpp"
