/*
 * Tests ZVImgCore's adjustments by checking them against the ZVImageAdjust kernels called
 * directly. Each test loads a model through ZVPicModelFixture and drives it with brightness,
 * contrast, gamma, saturation and sharpen values, commits, cancels, turns and dyes. It then
 * compares the static working image s_curImg, the backup s_bakImg and the run base m_matAdjust
 * pixel for pixel. apply turns a Step into one model call, and kernel repeats the same adjustment
 * on a clone, so the expected image comes from outside the model. init resets the fixture and
 * registers a fresh CodeRecorder on the static observer list, so each test sees only the
 * notifications its own calls raise.
 */
#include "zvpicmodelfixture.h"
#include "zvtest.h"

#include "ZVBusyGuard.h"
#include "ZVImageAdjust.h"
#include "ZVImageConvert.h"
#include "ZVImageDye.h"
#include "ZVImgCore.h"
#include "ZVObserver.h"

#include <QImage>

#include <climits>
#include <limits>
#include <memory>

namespace
{

// Records the codes of the image channel.
class CodeRecorder : public ZVObserver
{
public:
    // Keeps each notification in order, code and payload at the same index, so a test can compare
    // the whole list against the single code it expects.
    void UpdateObserver(int code, void* data) override
    {
        codes.append(code);
        payloads.append(data);
    }

    QList<int> codes;
    QList<void*> payloads;
};

// One call on the model: an adjustment kind (1 brightness, 2 contrast, 3 gamma x 100,
// 4 saturation, 5 sharpen), a commit or a cancel.
struct Step
{
    enum Kind { Cancel = -1, Commit = 0, Bright = 1, Contrast = 2, Gamma = 3, Saturate = 4, Sharpen = 5 };
    int kind;
    int value;
};

using Steps = QVector<Step>;

// Returns what the model returns for an adjustment, which is false when the model refuses the
// value. Commit and cancel return nothing from the model, so they always count as accepted here.
// The default branch catches Cancel and any other unknown kind, and sends each of them to
// MatBakCloneToCur.
bool apply(ZVImgCore& core, const Step& step)
{
    switch (step.kind) {
    case Step::Bright:
        return core.Bright(step.value);
    case Step::Contrast:
        return core.Contrast(step.value);
    case Step::Gamma:
        // Gamma travels in hundredths, so a step value of 150 becomes 1.5f here, the same
        // conversion kernel makes.
        return core.Gamma(step.value / 100.0f);
    case Step::Saturate:
        return core.Saturate(step.value);
    case Step::Sharpen:
        return core.Sharpen(step.value);
    case Step::Commit:
        core.MatCurCloneToBak();
        return true;
    default:
        core.MatBakCloneToCur();
        return true;
    }
}

// The kernel an adjustment of @p kind runs, called on its own.
cv::Mat kernel(int kind, int value, const cv::Mat& base)
{
    cv::Mat src = base.clone();
    cv::Mat dst;
    switch (kind) {
    case Step::Bright:
        ZVImageAdjust::LightEx(value, 0, src, dst);
        break;
    case Step::Contrast:
        ZVImageAdjust::LightEx(0, value, src, dst);
        break;
    case Step::Gamma:
        ZVImageAdjust::GammaEx(value / 100.0f, src, dst);
        break;
    case Step::Saturate:
        ZVImageAdjust::SaturateEx(value, src, dst);
        break;
    default:
        ZVImageAdjust::SharpenEx(value, src, dst);
        break;
    }
    return dst;
}

// Applies brightness and contrast in one LightEx call. The tests use it as the expected result of
// a run in which both values were set in any order.
cv::Mat light(const cv::Mat& base, int brightness, int contrast)
{
    cv::Mat src = base.clone();
    cv::Mat dst;
    ZVImageAdjust::LightEx(brightness, contrast, src, dst);
    return dst;
}

} // namespace

// Lets QFETCH carry a list of steps as a column of test data.
Q_DECLARE_METATYPE(Steps)

class tst_ZVImgCoreAdjust : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sameKindReplaces_data();
    void sameKindReplaces();
    void changeOfKindStacks_data();
    void changeOfKindStacks();
    void brightnessAndContrastShareOneRun_data();
    void brightnessAndContrastShareOneRun();
    void brightnessAndContrastWorkedNumbers_data();
    void brightnessAndContrastWorkedNumbers();
    void unchangedValueIsRefused_data();
    void unchangedValueIsRefused();
    void gammaStoresHundredths_data();
    void gammaStoresHundredths();
    void commitKeepsValues();
    void cancelRestoresDefaults();
    void sixteenBitReductionBeforeSharpening_data();
    void sixteenBitReductionBeforeSharpening();
    void displayRebuiltOnlyWhenLoaded_data();
    void displayRebuiltOnlyWhenLoaded();
    void saturationOfGreyImage();
    void baseRetakenAfterQuarterTurn();
    void adjustmentKeepsTurnOrMirror_data();
    void adjustmentKeepsTurnOrMirror();
    void emptyWorkingImage();
    void dyeStartsFromBackup();
    void applyCopiesOnce_data();
    void applyCopiesOnce();
    void largeWorkAside_data();
    void largeWorkAside();

private:
    // Registered by address in init, so it must stay at this address for the whole test.
    CodeRecorder m_recorder;
    ZVPicModelFixture m_picmodel;
};

void tst_ZVImgCoreAdjust::init()
{
    QVERIFY(m_picmodel.reset());
    // Assigning a new recorder clears both lists from the previous test, and the object keeps its
    // address, so the pointer appended next still points to live storage.
    m_recorder = CodeRecorder();
    ZVImgCore::s_ObserverList.append(&m_recorder);
}

void tst_ZVImgCoreAdjust::cleanup()
{
    QVERIFY(m_picmodel.reset());
}

void tst_ZVImgCoreAdjust::sameKindReplaces_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addRow("brightness") << int(Step::Bright) << 50 << 60;
    QTest::addRow("contrast") << int(Step::Contrast) << 30 << -40;
    QTest::addRow("gamma") << int(Step::Gamma) << 150 << 70;
    QTest::addRow("saturation") << int(Step::Saturate) << 40 << -30;
    QTest::addRow("sharpen") << int(Step::Sharpen) << 5 << 12;
}

// Two values of one kind in a row must not stack. The second result equals the kernel applied to
// the untouched base, the run base and backup still hold the loaded image, and both adjustment
// modes name the kind.
void tst_ZVImgCoreAdjust::sameKindReplaces()
{
    QFETCH(int, kind);
    QFETCH(int, first);
    QFETCH(int, second);
    const cv::Mat base = ZVTest::texture(24, 32, CV_8UC3, 3);
    auto core = ZVPicModelFixture::loadedModel(base);

    QVERIFY(apply(*core, {kind, first}));
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, kernel(kind, first, base), 0);
    QVERIFY(apply(*core, {kind, second}));
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, kernel(kind, second, base), 0);
    ZV_COMPARE_MAT(core->m_matAdjust, base, 0);
    ZV_COMPARE_MAT(ZVImgCore::s_bakImg, base, 0);
    QCOMPARE(core->m_nCurAdjustMode, kind);
    QCOMPARE(core->m_nLastAdjustMode, kind);
    QVERIFY(core->m_bModified);
}

void tst_ZVImgCoreAdjust::changeOfKindStacks_data()
{
    QTest::addColumn<int>("firstKind");
    QTest::addColumn<int>("firstValue");
    QTest::addColumn<int>("secondKind");
    QTest::addColumn<int>("secondValue");
    QTest::addRow("gamma, then saturation") << int(Step::Gamma) << 150 << int(Step::Saturate) << 40;
    QTest::addRow("saturation, then gamma") << int(Step::Saturate) << 40 << int(Step::Gamma) << 150;
    QTest::addRow("brightness, then gamma") << int(Step::Bright) << 50 << int(Step::Gamma) << 70;
    QTest::addRow("gamma, then contrast") << int(Step::Gamma) << 70 << int(Step::Contrast) << 30;
    QTest::addRow("sharpen, then brightness") << int(Step::Sharpen) << 8 << int(Step::Bright) << -40;
    QTest::addRow("contrast, then sharpen") << int(Step::Contrast) << 25 << int(Step::Sharpen) << 8;
}

void tst_ZVImgCoreAdjust::changeOfKindStacks()
{
    QFETCH(int, firstKind);
    QFETCH(int, firstValue);
    QFETCH(int, secondKind);
    QFETCH(int, secondValue);
    const cv::Mat base = ZVTest::texture(24, 32, CV_8UC3, 5);
    auto core = ZVPicModelFixture::loadedModel(base);

    QVERIFY(apply(*core, {firstKind, firstValue}));
    const cv::Mat afterFirst = kernel(firstKind, firstValue, base);
    QVERIFY(apply(*core, {secondKind, secondValue}));
    ZV_COMPARE_MAT(core->m_matAdjust, afterFirst, 0);
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, kernel(secondKind, secondValue, afterFirst), 0);

    // Back to the first kind: its base now holds both results.
    const cv::Mat afterSecond = ZVImgCore::s_curImg.clone();
    // The value must differ from the first, or the model would refuse it as unchanged. Gamma moves
    // by 20 hundredths (1.5 to 1.7), the others by 4.
    const int third = firstKind == Step::Gamma ? firstValue + 20 : firstValue + 4;
    QVERIFY(apply(*core, {firstKind, third}));
    // Returning to an earlier kind starts a new run, based on the image that already carries both
    // earlier results.
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, kernel(firstKind, third, afterSecond), 0);
}

void tst_ZVImgCoreAdjust::brightnessAndContrastShareOneRun_data()
{
    QTest::addColumn<Steps>("before");
    QTest::addColumn<Steps>("run");
    QTest::addColumn<int>("brightness");
    QTest::addColumn<int>("contrast");

    const Step commit{Step::Commit, 0};
    const Step cancel{Step::Cancel, 0};
    // Each row gives the steps taken before the run, the run itself, and the brightness and
    // contrast that one LightEx call on the image at the start of the run must reproduce. Only the
    // last value of each kind counts inside a run.
    QTest::addRow("brightness, then contrast") << Steps{} << Steps{{Step::Bright, 50}, {Step::Contrast, 20}} << 50 << 20;
    QTest::addRow("contrast, then brightness") << Steps{} << Steps{{Step::Contrast, 20}, {Step::Bright, 50}} << 50 << 20;
    QTest::addRow("many alternations")
        << Steps{}
        << Steps{{Step::Bright, 50}, {Step::Contrast, 20}, {Step::Bright, 60}, {Step::Contrast, -10},
                 {Step::Bright, -5}, {Step::Contrast, 30}, {Step::Bright, -5}, {Step::Contrast, 45}}
        << -5 << 45;
    QTest::addRow("brightness back to 0 in the run")
        << Steps{} << Steps{{Step::Bright, 50}, {Step::Contrast, 20}, {Step::Bright, 0}} << 0 << 20;
    // Once brightness is committed it lives in the base image, so the run holds contrast alone and
    // brightness stays 0.
    QTest::addRow("after a commit of brightness") << Steps{{Step::Bright, 50}, commit} << Steps{{Step::Contrast, 20}} << 0 << 20;
    QTest::addRow("after a commit, both again")
        << Steps{{Step::Bright, 50}, {Step::Contrast, 20}, commit}
        << Steps{{Step::Contrast, -10}, {Step::Bright, 60}, {Step::Contrast, 35}} << 60 << 35;
    // Setting brightness to 50 again after committing 50 is refused as unchanged, so it adds no
    // brightness to the run.
    QTest::addRow("committed value refused, then contrast")
        << Steps{{Step::Bright, 50}, commit} << Steps{{Step::Bright, 50}, {Step::Contrast, 20}} << 0 << 20;
    QTest::addRow("after a cancel")
        << Steps{{Step::Bright, 50}, {Step::Contrast, 20}, cancel} << Steps{{Step::Contrast, 20}, {Step::Bright, 50}} << 50 << 20;
    // Gamma ends the brightness run and keeps its result in the new base, so only contrast belongs
    // to the next run.
    QTest::addRow("after gamma") << Steps{{Step::Bright, 50}, {Step::Gamma, 150}} << Steps{{Step::Contrast, 20}} << 0 << 20;
    QTest::addRow("after sharpen, both again")
        << Steps{{Step::Bright, 50}, {Step::Contrast, 20}, {Step::Sharpen, 6}}
        << Steps{{Step::Bright, 60}, {Step::Contrast, -20}} << 60 << -20;
}

void tst_ZVImgCoreAdjust::brightnessAndContrastShareOneRun()
{
    QFETCH(Steps, before);
    QFETCH(Steps, run);
    QFETCH(int, brightness);
    QFETCH(int, contrast);
    auto core = ZVPicModelFixture::loadedModel(ZVTest::texture(24, 32, CV_8UC3, 9));
    // Results are not checked here: rows such as the committed value expect a refusal.
    for (const Step& step : before)
        apply(*core, step);
    // Captured after the preliminary steps, so the expected image is built from whatever those
    // steps left as the working image.
    const cv::Mat runBase = ZVImgCore::s_curImg.clone();
    for (const Step& step : run)
        apply(*core, step);
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, light(runBase, brightness, contrast), 0);
}

void tst_ZVImgCoreAdjust::brightnessAndContrastWorkedNumbers_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<int>("pixel");

    const Step commit{Step::Commit, 0};
    // On a flat image of 100, brightness 50 gives 150, and brightness 50 with contrast 20 gives
    // 144 in either order. Every alternation that ends on 50 and 20 lands on 144 as well, because
    // each new value replaces the earlier one of its kind.
    QTest::addRow("brightness 50") << Steps{{Step::Bright, 50}} << 150;
    QTest::addRow("brightness 50, then contrast 20") << Steps{{Step::Bright, 50}, {Step::Contrast, 20}} << 144;
    QTest::addRow("contrast 20, then brightness 50") << Steps{{Step::Contrast, 20}, {Step::Bright, 50}} << 144;
    QTest::addRow("alternations ending on brightness 50, contrast 20")
        << Steps{{Step::Bright, 50}, {Step::Contrast, 20}, {Step::Bright, 60}, {Step::Contrast, -10},
                 {Step::Bright, 50}, {Step::Contrast, 20}}
        << 144;
    QTest::addRow("alternations ending on contrast 20, brightness 50")
        << Steps{{Step::Contrast, 20}, {Step::Bright, 50}, {Step::Contrast, 30}, {Step::Bright, -20},
                 {Step::Contrast, 20}, {Step::Bright, 50}}
        << 144;
    // Brightness 0 with contrast 20 gives 94. After a commit, contrast 20 starts from the
    // committed 150 and gives 154. Brightness 50, then -20, then 0 returns to the original 100, so
    // the values replace each other and never add up.
    QTest::addRow("brightness back to 0 in the run") << Steps{{Step::Bright, 50}, {Step::Contrast, 20}, {Step::Bright, 0}} << 94;
    QTest::addRow("contrast 20 after a commit of brightness 50") << Steps{{Step::Bright, 50}, commit, {Step::Contrast, 20}} << 154;
    QTest::addRow("brightness 50, -20, 0") << Steps{{Step::Bright, 50}, {Step::Bright, -20}, {Step::Bright, 0}} << 100;
}

void tst_ZVImgCoreAdjust::brightnessAndContrastWorkedNumbers()
{
    QFETCH(Steps, steps);
    QFETCH(int, pixel);
    auto core = ZVPicModelFixture::loadedModel(cv::Mat(4, 4, CV_8UC3, cv::Scalar::all(100)));
    for (const Step& step : steps)
        QVERIFY(apply(*core, step));
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, cv::Mat(4, 4, CV_8UC3, cv::Scalar::all(pixel)), 0);
}

void tst_ZVImgCoreAdjust::unchangedValueIsRefused_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("value");
    QTest::addRow("brightness") << int(Step::Bright) << 0;
    QTest::addRow("contrast") << int(Step::Contrast) << 0;
    QTest::addRow("gamma") << int(Step::Gamma) << 100;
    QTest::addRow("saturation") << int(Step::Saturate) << 0;
    QTest::addRow("sharpen") << int(Step::Sharpen) << 0;
}

// Each default value (0, or 100 for gamma) is refused. The refused call still records its kind as
// the current mode, overwriting the preset 9. The last mode, the run base, the modified flag, the
// observers and the working image all stay untouched.
void tst_ZVImgCoreAdjust::unchangedValueIsRefused()
{
    QFETCH(int, kind);
    QFETCH(int, value);
    const cv::Mat base = ZVTest::texture(8, 8, CV_8UC3, 1);
    auto core = ZVPicModelFixture::loadedModel(base);
    // A mode that matches no kind, so the comparison below shows that the refused call still wrote
    // the mode.
    core->m_nCurAdjustMode = 9;

    QVERIFY(!apply(*core, {kind, value}));
    QCOMPARE(core->m_nCurAdjustMode, kind);
    QCOMPARE(core->m_nLastAdjustMode, 0);
    QVERIFY(core->m_matAdjust.empty());
    QVERIFY(!core->m_bModified);
    QVERIFY(m_recorder.codes.isEmpty());
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, base, 0);

    // A changed value is applied and announced with code 4 and no payload.
    QVERIFY(apply(*core, {kind, value + 10}));
    QVERIFY(core->m_bModified);
    QCOMPARE(m_recorder.codes, QList<int>{ZVIMG_NOTIFY_IMAGE_CHANGED});
    QVERIFY(m_recorder.payloads == QList<void*>{nullptr});
}

void tst_ZVImgCoreAdjust::gammaStoresHundredths_data()
{
    QTest::addColumn<float>("gamma");
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("secondCall");
    // The stored value is the gamma times 100 with the fraction dropped: 1.234 gives 123, and 1.17
    // gives 116. Values too large for an int are clamped to INT_MAX, and NaN is stored as 0. Only
    // the 1.5 row expects a repeat call to be refused. The other rows expect the repeat accepted
    // and announced again.
    QTest::addRow("1.234") << 1.234f << 123 << true;
    QTest::addRow("1.5") << 1.5f << 150 << false;
    QTest::addRow("1.17") << 1.17f << 116 << true;
    QTest::addRow("beyond int") << 1e30f << INT_MAX << true;
    QTest::addRow("not a number") << std::numeric_limits<float>::quiet_NaN() << 0 << true;
}

void tst_ZVImgCoreAdjust::gammaStoresHundredths()
{
    QFETCH(float, gamma);
    QFETCH(int, stored);
    QFETCH(bool, secondCall);
    const cv::Mat base = ZVTest::texture(8, 8, CV_8UC3, 2);
    auto core = ZVPicModelFixture::loadedModel(base);

    // Every row's gamma differs from the default 100, so the first call is always accepted.
    QVERIFY(core->Gamma(gamma));
    QCOMPARE(core->GetImageParameter().tGamma.nValue, stored);
    cv::Mat src = base.clone();
    cv::Mat expected;
    ZVImageAdjust::GammaEx(gamma, src, expected);
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, expected, 0);

    m_recorder.codes.clear();
    QCOMPARE(core->Gamma(gamma), secondCall);
    QCOMPARE(m_recorder.codes.isEmpty(), !secondCall);
    // The working image must stay the same after the second call, whether it was accepted or
    // refused.
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, expected, 0);
}

void tst_ZVImgCoreAdjust::commitKeepsValues()
{
    const cv::Mat base = ZVTest::texture(24, 32, CV_8UC3, 4);
    auto core = ZVPicModelFixture::loadedModel(base);
    QVERIFY(core->Bright(50));
    m_recorder.codes.clear();
    // Cleared here so the commit can be shown not to set the flag itself.
    core->m_bModified = false;

    // The commit copies the brightened image into a separate buffer for the backup. The stored
    // brightness stays 50 while the last mode goes back to 0, and the commit raises no
    // notification.
    core->MatCurCloneToBak();
    const cv::Mat committed = light(base, 50, 0);
    ZV_COMPARE_MAT(ZVImgCore::s_bakImg, committed, 0);
    QVERIFY(ZVImgCore::s_bakImg.data != ZVImgCore::s_curImg.data);
    QCOMPARE(core->m_nLastAdjustMode, 0);
    QCOMPARE(core->GetImageParameter().tBrightness.nValue, 50);
    QVERIFY(!core->m_bModified);
    QVERIFY(m_recorder.codes.isEmpty());

    // The kept value still counts, so 50 is refused. 60 is applied on top of the committed image,
    // giving the base brightened by 50 and then by 60.
    QVERIFY(!core->Bright(50));
    QVERIFY(core->Bright(60));
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, light(committed, 60, 0), 0);
}

void tst_ZVImgCoreAdjust::cancelRestoresDefaults()
{
    const cv::Mat base = ZVTest::texture(24, 32, CV_8UC3, 6);
    auto core = ZVPicModelFixture::loadedModel(base);
    // Sets every adjustment kind once, so the cancel must restore each stored parameter to its
    // default.
    for (const Step& step : Steps{{Step::Bright, 30}, {Step::Contrast, -20}, {Step::Gamma, 180}, {Step::Saturate, 50}, {Step::Sharpen, 9}})
        QVERIFY(apply(*core, step));
    QImage* display = core->m_pImage;
    m_recorder.codes.clear();

    // The cancel copies the backup into a separate working buffer and resets every parameter to
    // its default, gamma 100 and the rest 0. It clears only the last mode, keeps the current mode
    // and the modified flag, leaves the display pointer alone, and sends no notification.
    core->MatBakCloneToCur();
    const _tagZVIMG_PARAM p = core->GetImageParameter();
    QCOMPARE(p.tBrightness.nValue, 0);
    QCOMPARE(p.tContrast.nValue, 0);
    QCOMPARE(p.tGamma.nValue, 100);
    QCOMPARE(p.tSaturation.nValue, 0);
    QCOMPARE(p.tSharpen.nValue, 0);
    QCOMPARE(p.tHue.nValue, 0);
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, base, 0);
    QVERIFY(ZVImgCore::s_bakImg.data != ZVImgCore::s_curImg.data);
    QCOMPARE(core->m_nLastAdjustMode, 0);
    QCOMPARE(core->m_nCurAdjustMode, int(Step::Sharpen));
    QVERIFY(core->m_bModified);
    QCOMPARE(core->m_pImage, display);
    QVERIFY(m_recorder.codes.isEmpty());

    // The defaults are refused again, and a new value starts from the restored image.
    QVERIFY(!core->Bright(0));
    QVERIFY(core->Bright(30));
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, light(base, 30, 0), 0);
}

void tst_ZVImgCoreAdjust::sixteenBitReductionBeforeSharpening_data()
{
    QTest::addColumn<cv::Mat>("source");
    QTest::addColumn<cv::Mat>("reduced");

    // A 16-bit pixel keeps only its high byte, so 513 (2 × 256 + 1) becomes 2. A 16-bit grey image
    // also comes out as three 8-bit channels.
    QTest::addRow("16-bit grey, all 513") << cv::Mat(6, 10, CV_16UC1, cv::Scalar::all(513))
                                          << cv::Mat(6, 10, CV_8UC3, cv::Scalar::all(2));
    cv::Mat colour(6, 10, CV_16UC3);
    cv::Mat high(6, 10, CV_8UC3);
    for (int y = 0; y < colour.rows; ++y) {
        for (int x = 0; x < colour.cols * 3; ++x) {
            // Spreads values over the whole 16-bit range. The expected 8-bit image holds each
            // value shifted right by 8, which is its high byte.
            const int v = (y * 977 + x * 4111 + 255) % 65536;
            colour.ptr<ushort>(y)[x] = static_cast<ushort>(v);
            high.ptr<uchar>(y)[x] = static_cast<uchar>(v >> 8);
        }
    }
    QTest::addRow("16-bit colour") << colour << high;
    const cv::Mat eight = ZVTest::texture(6, 10, CV_8UC3, 8);
    // 8-bit input needs no reduction, so the reduced base is the input itself.
    QTest::addRow("8-bit colour, unchanged") << eight << eight;
    const cv::Mat grey = ZVTest::texture(6, 10, CV_8UC1, 8);
    QTest::addRow("8-bit grey, unchanged") << grey << grey;
}

void tst_ZVImgCoreAdjust::sixteenBitReductionBeforeSharpening()
{
    QFETCH(cv::Mat, source);
    QFETCH(cv::Mat, reduced);
    auto core = ZVPicModelFixture::loadedModel(source);

    // Sharpening runs on the reduced 8-bit base, which becomes the run base, while the backup
    // keeps the original 16-bit pixels.
    QVERIFY(core->Sharpen(4));
    ZV_COMPARE_MAT(core->m_matAdjust, reduced, 0);
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, kernel(Step::Sharpen, 4, reduced), 0);
    ZV_COMPARE_MAT(ZVImgCore::s_bakImg, source, 0);

    // The reduced image stays the base of the run.
    QVERIFY(core->Sharpen(10));
    ZV_COMPARE_MAT(core->m_matAdjust, reduced, 0);
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, kernel(Step::Sharpen, 10, reduced), 0);
}

void tst_ZVImgCoreAdjust::displayRebuiltOnlyWhenLoaded_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("rebuilt");
    // The first column is the load state passed to the fixture. Only states 1 and 2 expect the
    // display image to be rebuilt from the working image.
    QTest::addRow("file only") << 0 << false;
    QTest::addRow("loaded") << 1 << true;
    QTest::addRow("parked") << 2 << true;
    QTest::addRow("reload pending") << 3 << false;
}

void tst_ZVImgCoreAdjust::displayRebuiltOnlyWhenLoaded()
{
    QFETCH(int, state);
    QFETCH(bool, rebuilt);
    for (int kind = Step::Bright; kind <= Step::Sharpen; ++kind) {
        auto core = ZVPicModelFixture::loadedModel(ZVTest::texture(12, 16, CV_8UC3, 10), state);
        // A marker the display can be compared against: if the display is not rebuilt, both its
        // pointer and its pixels must stay those of this image.
        auto* sentinel = new QImage(3, 2, QImage::Format_RGB888);
        sentinel->fill(Qt::red);
        const QImage before = sentinel->copy();
        core->m_pImage = sentinel;
        m_recorder.codes.clear();

        // Gamma takes 160 hundredths, and the other kinds take 7, so each value differs from its
        // default.
        QVERIFY(apply(*core, {kind, kind == Step::Gamma ? 160 : 7}));
        // Every state announces the change once, whether or not the display is rebuilt.
        QCOMPARE(m_recorder.codes, QList<int>{ZVIMG_NOTIFY_IMAGE_CHANGED});
        QVERIFY(core->m_pImage);
        if (rebuilt) {
            // The rebuilt display is compared in RGB888 against a fresh conversion of the working
            // image, so the comparison does not depend on the format the model chose.
            std::unique_ptr<QImage> expected(ZVImageConvert::ConvertCvToQImage(ZVImgCore::s_curImg, nullptr, nullptr));
            QCOMPARE(core->m_pImage->convertToFormat(QImage::Format_RGB888), *expected);
        } else {
            QCOMPARE(core->m_pImage, sentinel);
            QCOMPARE(*core->m_pImage, before);
        }
    }
}

void tst_ZVImgCoreAdjust::saturationOfGreyImage()
{
    // Saturating a one-channel image leaves its pixels as they were. The value is still stored,
    // the image is marked modified, the display is built at 16 by 12, and one change is announced.
    const cv::Mat grey = ZVTest::texture(12, 16, CV_8UC1, 11);
    auto core = ZVPicModelFixture::loadedModel(grey);
    QVERIFY(core->Saturate(60));
    QCOMPARE(core->GetImageParameter().tSaturation.nValue, 60);
    QVERIFY(core->m_bModified);
    QVERIFY(core->m_pImage);
    QCOMPARE(core->m_pImage->size(), QSize(16, 12));
    QCOMPARE(m_recorder.codes, QList<int>{ZVIMG_NOTIFY_IMAGE_CHANGED});
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, grey, 0);
}

void tst_ZVImgCoreAdjust::baseRetakenAfterQuarterTurn()
{
    const cv::Mat base = ZVTest::texture(12, 20, CV_8UC3, 12);
    auto core = ZVPicModelFixture::loadedModel(base);
    QVERIFY(core->Bright(40));
    // Mode 0 is the quarter turn. The 12-row, 20-column image becomes 20 rows by 12 columns, which
    // cv::Size lists as width 12, height 20.
    core->RotateImage(0);
    const cv::Mat turned = ZVImgCore::s_curImg.clone();
    QCOMPARE(turned.size(), cv::Size(12, 20));

    // The next brightness takes the turned image as its run base, so 60 is applied to the turned
    // pixels alone and not on top of the 40 from before the turn. Contrast then joins the same
    // run.
    QVERIFY(core->Bright(60));
    ZV_COMPARE_MAT(core->m_matAdjust, turned, 0);
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, light(turned, 60, 0), 0);
    QVERIFY(core->Contrast(10));
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, light(turned, 60, 10), 0);
}

void tst_ZVImgCoreAdjust::adjustmentKeepsTurnOrMirror_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QVector<int>>("expected"); // row by row after brightness 50, the turn, brightness 60

    // The square image 10 20 / 30 40: a quarter turn discards the uncommitted brightness, a mirror
    // keeps it; the next brightness is applied to the turned or mirrored image.
    QTest::addRow("quarter turn of a square image") << 0 << QVector<int>{90, 70, 100, 80};
    QTest::addRow("mirror left to right") << 1 << QVector<int>{130, 120, 150, 140};
    QTest::addRow("mirror top to bottom") << 2 << QVector<int>{140, 150, 120, 130};
}

void tst_ZVImgCoreAdjust::adjustmentKeepsTurnOrMirror()
{
    QFETCH(int, mode);
    QFETCH(QVector<int>, expected);
    // A one-channel 2 by 2 image keeps the expected pixels few enough to write out by hand.
    const cv::Mat square = (cv::Mat_<uchar>(2, 2) << 10, 20, 30, 40);
    auto core = ZVPicModelFixture::loadedModel(square);
    QVERIFY(core->Bright(50));
    core->RotateImage(mode);
    QVERIFY(core->Bright(60));
    const cv::Mat want = (cv::Mat_<uchar>(2, 2) << expected[0], expected[1], expected[2], expected[3]);
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, want, 0);
}

void tst_ZVImgCoreAdjust::emptyWorkingImage()
{
    // With an empty image loaded, every adjustment, a commit, a cancel and a dye must leave both
    // images empty and build no display. Return values are ignored because refusals are allowed.
    auto core = ZVPicModelFixture::loadedModel(cv::Mat());
    for (const Step& step : Steps{{Step::Bright, 20}, {Step::Contrast, 20}, {Step::Bright, 0}, {Step::Gamma, 150},
                                  {Step::Saturate, 20}, {Step::Sharpen, 5}, {Step::Commit, 0}, {Step::Cancel, 0}})
        apply(*core, step);
    core->Dye(10, 200, 30, true, false);
    QVERIFY(ZVImgCore::s_curImg.empty());
    QVERIFY(ZVImgCore::s_bakImg.empty());
    QVERIFY(!core->m_pImage);
}

void tst_ZVImgCoreAdjust::dyeStartsFromBackup()
{
    const cv::Mat base = ZVTest::texture(12, 16, CV_8UC3, 13);
    auto core = ZVPicModelFixture::loadedModel(base);
    QVERIFY(core->Bright(70));
    QImage* display = core->m_pImage;
    m_recorder.codes.clear();

    // The dye starts from the backup, the unbrightened base, not from the brightened working
    // image. It leaves the brightness value and the adjustment modes as they were, reuses the
    // display, and announces one change.
    core->Dye(20, 180, 90, true, true);
    cv::Mat src = base.clone();
    cv::Mat expected;
    ZVImageDye::Dye(src, expected, 20, 180, 90, true, true);
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, expected, 0);
    ZV_COMPARE_MAT(ZVImgCore::s_bakImg, base, 0);
    // The stored colour takes full alpha. The optimize flag follows the fourth argument of the dye
    // call.
    QCOMPARE(core->m_colorDye, QColor(20, 180, 90, 255));
    QVERIFY(core->m_bDyed);
    QVERIFY(core->m_bDyeOptimize);
    QVERIFY(core->m_bModified);
    QCOMPARE(core->m_pImage, display);
    QCOMPARE(core->m_nCurAdjustMode, int(Step::Bright));
    QCOMPARE(core->m_nLastAdjustMode, int(Step::Bright));
    QCOMPARE(core->GetImageParameter().tBrightness.nValue, 70);
    QCOMPARE(m_recorder.codes, QList<int>{ZVIMG_NOTIFY_IMAGE_CHANGED});

    // Dyeing twice does not stack.
    core->Dye(20, 180, 90, false, true);
    cv::Mat plain;
    ZVImageDye::Dye(src, plain, 20, 180, 90, false, true);
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, plain, 0);
    QVERIFY(!core->m_bDyeOptimize);
}

void tst_ZVImgCoreAdjust::applyCopiesOnce_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<Steps>("steps");
    QTest::addRow("brightness, 8-bit colour") << int(CV_8UC3) << Steps{{Step::Bright, 50}};
    QTest::addRow("gamma then saturation, 8-bit colour") << int(CV_8UC3) << Steps{{Step::Gamma, 150}, {Step::Saturate, 40}};
    QTest::addRow("contrast, 16-bit grey") << int(CV_16UC1) << Steps{{Step::Contrast, -30}};
    // Sharpening a 16-bit image gives an 8-bit result, so the backup's byte count cannot match and
    // the reuse check below is skipped for this row.
    QTest::addRow("sharpening, 16-bit colour (an 8-bit result)") << int(CV_16UC3) << Steps{{Step::Sharpen, 9}};
}

// Apply commits the working image into the backup and starts the next adjustment there, as a
// commit and a cancel did: the same pixels, the working image's own memory kept (the display
// goes on showing it) and the backup's memory reused where nothing else holds it.
void tst_ZVImgCoreAdjust::applyCopiesOnce()
{
    QFETCH(int, type);
    QFETCH(Steps, steps);
    const cv::Mat base = ZVTest::texture(24, 32, type, 8);
    auto core = ZVPicModelFixture::loadedModel(base);
    for (const Step& step : steps)
        QVERIFY(apply(*core, step));
    const cv::Mat preview = ZVImgCore::s_curImg.clone();
    const uchar* working = ZVImgCore::s_curImg.data;
    // The old backup's memory can only be reused when the preview needs exactly as many bytes as
    // the base did.
    const bool sameBytes = preview.total() * preview.elemSize() == base.total() * base.elemSize();
    const uchar* backup = ZVImgCore::s_bakImg.data;
    QImage* display = core->m_pImage;
    m_recorder.codes.clear();

    // The apply makes the preview the new backup and keeps the working buffer in place. It resets
    // every parameter to its default and the last mode to 0, keeps the display, and sends no
    // notification.
    core->ApplyAdjustment();
    ZV_COMPARE_MAT(ZVImgCore::s_bakImg, preview, 0);
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, preview, 0);
    QCOMPARE(ZVImgCore::s_curImg.data, working);
    QVERIFY(ZVImgCore::s_bakImg.data != ZVImgCore::s_curImg.data);
    if (sameBytes)
        QCOMPARE(ZVImgCore::s_bakImg.data, backup);
    // Unlike a commit, which keeps its values, the apply resets the parameters to their defaults.
    const _tagZVIMG_PARAM p = core->GetImageParameter();
    QCOMPARE(p.tBrightness.nValue, 0);
    QCOMPARE(p.tContrast.nValue, 0);
    QCOMPARE(p.tGamma.nValue, 100);
    QCOMPARE(p.tSaturation.nValue, 0);
    QCOMPARE(p.tSharpen.nValue, 0);
    QCOMPARE(core->m_nLastAdjustMode, 0);
    QCOMPARE(core->m_pImage, display);
    QVERIFY(m_recorder.codes.isEmpty());

    // The next adjustment starts from the committed image, and a cancel goes back to it.
    QVERIFY(core->Bright(30));
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, light(preview, 30, 0), 0);
    core->MatBakCloneToCur();
    ZV_COMPARE_MAT(ZVImgCore::s_curImg, preview, 0);
    QVERIFY(ZVImgCore::s_bakImg.data != ZVImgCore::s_curImg.data);
}

void tst_ZVImgCoreAdjust::largeWorkAside_data()
{
    QTest::addColumn<QString>("work");
    QTest::addColumn<int>("type");
    // Whether a header of the memory the work would refill is held elsewhere, as a display or
    // a caller's copy holds one: that memory then keeps its pixels.
    QTest::addColumn<bool>("held");
    // Few rows: each moves tens of megabytes.
    QTest::addRow("apply, 8-bit colour") << "apply" << int(CV_8UC3) << false;
    QTest::addRow("apply, old backup held elsewhere") << "apply" << int(CV_8UC1) << true;
    QTest::addRow("commit, 16-bit grey") << "commit" << int(CV_16UC1) << false;
    QTest::addRow("cancel, working image held by the display") << "cancel" << int(CV_8UC3) << true;
    QTest::addRow("reset, 8-bit grey") << "reset" << int(CV_8UC1) << false;
    QTest::addRow("reset, working image held by the display") << "reset" << int(CV_8UC1) << true;
    QTest::addRow("first value of a run, old base held elsewhere") << "first value" << int(CV_8UC3) << true;
    QTest::addRow("dye, 8-bit colour") << "dye" << int(CV_8UC3) << false;
    QTest::addRow("dye, 8-bit grey, preview shown by the display") << "dye" << int(CV_8UC1) << true;
    QTest::addRow("dye, 16-bit colour, old preview held") << "dye" << int(CV_16UC3) << true;
}

// The copies and the dye of an image of 2^23 pixels and more run on a thread of their own while
// the interface thread's events run, and give exactly the pixels the kernels give. Memory in
// place is refilled only when nothing else holds it.
void tst_ZVImgCoreAdjust::largeWorkAside()
{
    // The base has 2900 × 2900 = 8,410,000 pixels, just above 2^23 = 8,388,608, so every operation
    // here must take the separate-thread path.
    QFETCH(QString, work);
    QFETCH(int, type);
    QFETCH(bool, held);
    const cv::Mat base = ZVTest::texture(2900, 2900, type, 21);
    auto core = ZVPicModelFixture::loadedModel(base);
    // A finished run whose base the next run may refill.
    QVERIFY(core->Bright(40));
    const cv::Mat preview = ZVImgCore::s_curImg.clone();
    cv::Mat holder;
    cv::Mat expected;
    cv::Mat expectedBackup = base;
    // For the apply and the commit, the old backup is the buffer that could be refilled, and the
    // preview becomes both results. For the cancel and the reset, the working buffer is refillable
    // and must end up holding the base again.
    if (work == "apply" || work == "commit") {
        holder = ZVImgCore::s_bakImg;
        expected = preview;
        expectedBackup = preview;
    } else if (work == "cancel" || work == "reset") {
        holder = ZVImgCore::s_curImg;
        expected = base;
    } else if (work == "first value") {
        core->MatCurCloneToBak();
        expectedBackup = preview;
        holder = core->m_matAdjust;
        expected = light(preview, 25, 0);
    } else {
        holder = ZVImgCore::s_curImg;
        cv::Mat source = base.clone();
        ZVImageDye::Dye(source, expected, 30, 200, 90, false, false);
    }
    // A deep copy taken now, so a held buffer can later be shown to have kept its pixels.
    const cv::Mat heldPixels = holder.clone();
    const uchar* refillable = holder.data;
    // cv::Mat headers share one reference count. Releasing the holder and deleting the display
    // leaves the model's own header as the only one on that buffer, which is the condition for
    // reusing it in place.
    if (!held) {
        holder.release();
        // The display shows the working image through its samples; without it nothing else
        // holds them.
        delete core->m_pImage;
        core->m_pImage = nullptr;
    }

    // Posted events are the first the interface thread handles while it waits for the work.
    bool aside = false;
    QObject probe;
    // Queued, so the lambda runs only when the interface thread processes posted events. It sees
    // the separate-thread flag set only if that thread is still waiting on the work at that
    // moment.
    QMetaObject::invokeMethod(&probe, [&aside] { aside = ZVBusyGuard::IsWorkingAside(); }, Qt::QueuedConnection);
    if (work == "apply")
        core->ApplyAdjustment();
    else if (work == "commit")
        core->MatCurCloneToBak();
    else if (work == "cancel")
        core->MatBakCloneToCur();
    else if (work == "reset")
        core->ResetCurImage();
    else if (work == "first value")
        QVERIFY(core->Bright(25));
    else
        core->Dye(30, 200, 90, false, false);
    // A copy into memory in place takes a few milliseconds, which may end before the interface
    // thread looks in: those rows check the memory instead.
    if (held || work == "dye")
        QVERIFY(aside);
    // The flag must be cleared once the work returns.
    QVERIFY(!ZVBusyGuard::IsWorkingAside());

    // Compared whole, by OpenCV: a pixel-by-pixel report would take long at this size.
    const auto same = [](const cv::Mat& a, const cv::Mat& b) {
        // NORM_INF is 0 only when no element differs, and the size and type checks come first so
        // cv::norm is never given mismatched matrices.
        return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0.0;
    };
    QVERIFY(same(ZVImgCore::s_curImg, expected));
    QVERIFY(same(ZVImgCore::s_bakImg, expectedBackup));
    // After every kind of work, the working image and the backup must be separate buffers, and the
    // run base, if any, must not share the working buffer.
    QVERIFY(ZVImgCore::s_curImg.data != ZVImgCore::s_bakImg.data);
    QVERIFY(core->m_matAdjust.empty() || core->m_matAdjust.data != ZVImgCore::s_curImg.data);
    if (held) {
        // A held buffer is left untouched: its pixels are unchanged, and none of the three model
        // images point into it.
        QVERIFY(same(holder, heldPixels));
        QVERIFY(ZVImgCore::s_curImg.data != refillable && ZVImgCore::s_bakImg.data != refillable
                && core->m_matAdjust.data != refillable);
    } else {
        // The memory the work replaced was refilled: no new image's page faults.
        const cv::Mat& refilled = work == "apply" || work == "commit" ? ZVImgCore::s_bakImg : ZVImgCore::s_curImg;
        QCOMPARE(refilled.data, refillable);
    }
}

ZV_TEST_MAIN(tst_ZVImgCoreAdjust)
#include "tst_zvimgcore_adjust.moc"
