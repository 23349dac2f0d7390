#ifndef ZVHOSTADJUSTUI_H
#define ZVHOSTADJUSTUI_H

#include "host_export.h"

#include "ZVHostEditFlag.h"
#include "ZVPane.h"

#include <QList>
#include <QPointer>

class QAbstractSpinBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QPushButton;
class QSlider;
class QSpinBox;
class ZVImgCore;
class ZVImgMgr;
struct _tagZVIMG_PARAM;

// The host's tone panel: brightness, contrast, gamma, saturation and sharpening, thresholding
// and colour channels of the active view's image. Each control previews on the image at once;
// Apply commits the preview into the image, Cancel brings the image back as it was before the
// preview, changed or unchanged; the records of the previews are shared with the dye panel,
// whose preview on the image ends when one here begins. One kind of operation is previewed at a
// time: the adjustments stack on one another as the image model stacks them, while a threshold
// or a channel operation starts from the image as last applied and first drops a preview of the
// other kinds.
class HOST_EXPORT ZVHostAdjustUI : public ZVPane
{
    Q_OBJECT

public:
    // The operation a preview belongs to.
    enum Operation
    {
        NoOperation,
        Adjustment,
        Thresholding,
        Channels
    };

    // Builds the panel with the ranges, defaults and steps of a new image's parameter block;
    // disabled until a view is active.
    explicit ZVHostAdjustUI(QWidget* parent = nullptr);
    ~ZVHostAdjustUI() override;

    // Makes @p manager's image the one the panel acts on (null: none, the panel is disabled) and
    // shows that image's values and its preview, if one is open.
    void SetImageManager(ZVImgMgr* manager);
    // Returns the manager of the image the panel acts on, or null.
    ZVImgMgr* GetImageManager() const;
    // Returns the operation previewed on the active image.
    Operation GetOperation() const;
    // Ends a preview open on the active image as Cancel does (image, controls and modified
    // flag); does nothing without one.
    void EndPreview();
    // Keeps the previews' records in @p previews, shared with the dye panel; null: in records of
    // the panel's own.
    void SetPreviews(ZVHostPreviews* previews);

protected:
    // Keeps the wheel from moving a slider without focus, as the pane does for its boxes.
    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    // Commits the preview into the image and sets the controls back to their defaults.
    void slotApply();
    // Brings the image back to the state before the preview and the controls to their defaults.
    void slotCancel();

private slots:
    void slotAdjustmentMoved(int value);
    void slotThresholdChanged();
    void slotThresholdToggled(bool on);
    void slotChannelsChanged();
    void slotChannelsToggled(bool on);
    void slotEndPreview(ZVImgCore* core, int panel);

private:
    // The preview state of one image: the operation and the settings of the threshold and the
    // channels (its modified flag from before the preview is in the shared records).
    struct ImageState
    {
        QPointer<ZVImgCore> core;
        Operation operation = NoOperation;
        int threshold = 128;
        int maximum = 255;
        int thresholdType = 0;
        int channelMode = 0;
        int channel = 2;
    };

    // Previews the value @p value of the adjustment @p slider sets on the active image.
    void adjust(QSlider* slider, int value);
    void buildAdjustments(const _tagZVIMG_PARAM& param);
    void buildThreshold();
    void buildChannels();
    void applyRanges(const _tagZVIMG_PARAM& param, bool values);
    void resetControls();
    void showState();
    ImageState* stateOf(ZVImgCore* core);
    // Returns the active image, loaded into the working pair, or null.
    ZVImgCore* loadedCore() const;
    // Opens @p operation on the active image, first dropping a preview of another kind; returns
    // the image, or null when there is none.
    ZVImgCore* begin(Operation operation);
    // Ends the operation on the active image: the controls go back to their defaults.
    void finish();
    // Keeps the threshold and channel settings with the active image's state.
    void storeSettings();
    void redraw();
    void enableChannel();
    // Shows @p value on the slider and the number box of adjustment @p index, without a preview.
    void showAdjustment(int index, int value);

    ZVHostPreviews* previews() const;

    QPointer<ZVImgMgr> m_pManager;
    ZVHostPreviews* m_pOwnPreviews = nullptr; // used without shared records
    QPointer<ZVHostPreviews> m_pPreviews;     // the shared records, when given
    QList<ImageState> m_lstStates;
    QList<int> m_lstAdjustDefaults;            // the adjustments' defaults, in the order of the sliders
    double m_dGammaScale = 100.0;              // gamma values per unit shown
    QList<QSlider*> m_lstAdjustSliders;        // brightness, contrast, gamma, saturation, sharpening
    QList<QAbstractSpinBox*> m_lstAdjustBoxes; // their number boxes, in the same order
    QGroupBox* m_pAdjustGroup = nullptr;
    QGroupBox* m_pThresholdGroup = nullptr;
    QSlider* m_pThresholdSlider = nullptr;
    QSpinBox* m_pThresholdBox = nullptr;
    QSlider* m_pMaximumSlider = nullptr;
    QSpinBox* m_pMaximumBox = nullptr;
    QComboBox* m_pThresholdType = nullptr;
    QGroupBox* m_pChannelsGroup = nullptr;
    QComboBox* m_pChannelMode = nullptr;
    QComboBox* m_pChannel = nullptr;
    QPushButton* m_pApply = nullptr;
    QPushButton* m_pCancel = nullptr;
    bool m_bShowing = false; // controls are being set from the image: no preview
};

#endif // ZVHOSTADJUSTUI_H
