#include "ZVHostAdjustUI.h"
#include "ZVHostDyeUI.h"
#include "ZVHostWindow.h"
#include "ZVImgCore.h"
#include "ZVImgDrawFrame.h"
#include "ZVImgMgr.h"
#include "ZVImgStackedWidget.h"
#include "ZVImgUIMgrEx.h"
#include "ZVMessageBox.h"
#include "ZVThumbnailFrame.h"
#include "ZVThumbnailList.h"
#include "zvhostfixture.h"
#include "zvtest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>

#include <opencv2/imgcodecs.hpp>

#include <random>

namespace
{
// The seeds of the sequences CTest runs; ZVHOST_PREVIEW_SEED and ZVHOST_PREVIEW_SEQUENCES run
// others (one failing seed alone, or many more).
const unsigned c_firstSeed = 35000;
const int c_sequences = 200;
const int c_leastSteps = 12;
const int c_mostSteps = 20;

// The dye panel's swatches and the colours they dye with.
const struct
{
    const char* button;
    int r, g, b;
} c_swatches[] = {{"pushButtonRed", 255, 0, 0},       {"pushButtonGreen", 0, 255, 0},
                  {"pushButtonBlue", 0, 0, 255},      {"pushButtonYellow", 255, 255, 0},
                  {"pushButtonRoyalblue", 0, 255, 255}, {"pushButtonMagenta", 255, 0, 255},
                  {"pushButtonWhite", 255, 255, 255}};

cv::Mat dyed(const cv::Mat& image, const QColor& colour)
{
    return ZVHostFixture::dyed(image, colour.red(), colour.green(), colour.blue());
}

bool same(const cv::Mat& a, const cv::Mat& b)
{
    return a.type() == b.type() && a.size() == b.size() && (a.empty() || cv::norm(a, b, cv::NORM_INF) == 0.0);
}

QString describe(const cv::Mat& image)
{
    return QStringLiteral("%1x%2 type %3").arg(image.cols).arg(image.rows).arg(image.type());
}
} // namespace

// A user's work with the tone and the dye panel on three grey images, in seeded random orders:
// previews, applies and cancels of both panels, "Apply As A New Image", saves over the view's
// own file, turns and mirrors, switching views by the strip and comparing. Throughout, a turn
// or mirror turns the committed image and never a preview, a copy is what the view showed or
// the image dyed with the colour the panel shows as current; at the end of each sequence, with
// both panels' previews cancelled on every view, a view marked unchanged holds its file's pixels.
class tst_ZVHostPreviews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void randomSequences();

private:
    // Runs the sequence of @p seed; returns false with @p why on the first failed check.
    bool runSequence(unsigned seed, QStringList* steps, QString* why);
    // Closes every view, writes the three grey files again, brings the panels back to their
    // start and opens the files as views.
    bool setUp(std::mt19937& random, QString* why);
    // Cancels both panels' previews on every view; a view marked unchanged must hold its file.
    bool checkEveryView(QString* why);
    // The active image, loaded into the working pair, or null.
    ZVImgCore* activeCore() const;
    QString nameOf(const ZVImgCore* core) const;
    QColor shownColour() const;
    void clickTone(const char* button) const;
    void clickDye(const char* button) const;

    ZVHostFixture m_host;
    ZVHostAdjustUI* m_pTone = nullptr;
    ZVHostDyeUI* m_pDye = nullptr;
    QStringList m_lstFiles;
    QString m_savePath;
    QMap<const ZVImgCore*, QColor> m_mapDyeShown; // the views whose dye preview shows, and its colour
};

void tst_ZVHostPreviews::initTestCase()
{
    QString why;
    QVERIFY2(m_host.start(&why), qPrintable(why));
    m_pTone = m_host.window()->GetAdjustUI();
    m_pDye = m_host.window()->GetDyeUI();
    QVERIFY(m_pTone && m_pDye);
    // The sequences check pixels and marks, not drawing: hidden, the window paints nothing and
    // two hundred sequences take seconds.
    m_host.window()->hide();
    ZVImgStackedWidget::s_fnGetSaveFileName = [this](QWidget*, const QString&, const QString&, const QString&,
                                                     QString*) { return m_savePath; };
    const QDir folder(m_host.scratch(QStringLiteral("grey")));
    for (const char* name : {"a.png", "b.png", "c.png"})
        m_lstFiles << folder.filePath(QString::fromLatin1(name));
}

void tst_ZVHostPreviews::cleanupTestCase()
{
    m_host.stop();
    QCOMPARE(ZVHostFixture::tempImageFiles(), QStringList());
}

ZVImgCore* tst_ZVHostPreviews::activeCore() const
{
    ZVImgMgr* mgr = m_host.activeManager();
    return mgr && mgr->m_pImgCore && mgr->m_pImgCore->BeforeDealing() ? mgr->m_pImgCore : nullptr;
}

QString tst_ZVHostPreviews::nameOf(const ZVImgCore* core) const
{
    if (!core)
        return QStringLiteral("no view");
    const QString file = QFileInfo(core->m_strFilePath).fileName();
    return file.isEmpty() ? QStringLiteral("a copy") : file;
}

QColor tst_ZVHostPreviews::shownColour() const
{
    // What the panel shows as current, read as the user reads it.
    const auto* label = m_pDye->findChild<QLabel*>(QStringLiteral("labelCurColor"));
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("RGB\\((\\d+), (\\d+), (\\d+)\\)")).match(label ? label->text() : QString());
    if (!match.hasMatch())
        return QColor();
    return QColor(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
}

void tst_ZVHostPreviews::clickTone(const char* button) const
{
    if (auto* push = m_pTone->findChild<QPushButton*>(QString::fromLatin1(button)))
        push->click();
}

void tst_ZVHostPreviews::clickDye(const char* button) const
{
    if (auto* push = m_pDye->findChild<QPushButton*>(QString::fromLatin1(button)))
        push->click();
}

bool tst_ZVHostPreviews::setUp(std::mt19937& random, QString* why)
{
    if (ZVImgIsComparing())
        m_host.trigger(QStringLiteral("actionCompare"));
    ZVGetThumbnailList()->closeAllImage();
    ZVHostFixture::clearMessages();
    m_mapDyeShown.clear();
    // The dye panel as every sequence finds it: Brightfield chosen, white shown as current
    // after a Cancel, the optimize box off.
    if (auto* fluorophores = m_pDye->findChild<QComboBox*>(QStringLiteral("comboBoxDyeType")))
        fluorophores->setCurrentText(QStringLiteral("Brightfield"));
    m_pDye->UpdateUI(255, 255, 255, false);
    clickDye("pushButtonCancel");
    // Grey images of 64 x 48 with structure everywhere, a gradient under seeded noise.
    for (const QString& path : qAsConst(m_lstFiles)) {
        cv::Mat grey(48, 64, CV_8UC1);
        const int slope = 1 + int(random() % 3);
        for (int y = 0; y < grey.rows; ++y) {
            for (int x = 0; x < grey.cols; ++x)
                grey.at<uchar>(y, x) = uchar(std::min(255, int(x * slope + y) / 2 + int(random() % 64)));
        }
        if (!cv::imwrite(path.toStdString(), grey)) {
            *why = QStringLiteral("%1 was not written").arg(path);
            return false;
        }
    }
    if (m_host.window()->OpenImages(m_lstFiles) != m_lstFiles.size()) {
        *why = QStringLiteral("the grey images did not open");
        return false;
    }
    return true;
}

bool tst_ZVHostPreviews::checkEveryView(QString* why)
{
    if (ZVImgIsComparing())
        m_host.trigger(QStringLiteral("actionCompare"));
    const QList<ZVThumbnailFrame*> tiles = ZVGetThumbnailList()->GetOpenedThumbnails();
    for (ZVThumbnailFrame* tile : tiles) {
        m_host.clickStripTile(tile);
        clickTone("pushButtonCancel");
        clickDye("pushButtonCancel");
        ZVImgCore* core = activeCore();
        if (!core) {
            *why = QStringLiteral("a strip tile showed no image");
            return false;
        }
        if (core->m_bModified || core->m_strFilePath.isEmpty())
            continue;
        const cv::Mat file = ZVHostFixture::readImage(core->m_strFilePath);
        if (!same(ZVImgCore::s_curImg, file) || !same(ZVImgCore::s_bakImg, file)) {
            *why = QStringLiteral("%1 is marked unchanged after both Cancels, but shows %2 and its file holds %3 "
                                  "other pixels")
                       .arg(nameOf(core), describe(ZVImgCore::s_curImg), describe(file));
            return false;
        }
    }
    return true;
}

bool tst_ZVHostPreviews::runSequence(unsigned seed, QStringList* steps, QString* why)
{
    std::mt19937 random(seed);
    if (!setUp(random, why))
        return false;
    const int count = c_leastSteps + int(random() % (c_mostSteps - c_leastSteps + 1));
    for (int i = 0; i < count; ++i) {
        ZVImgCore* core = activeCore();
        if (!core) {
            *why = QStringLiteral("no active view");
            return false;
        }
        const bool comparing = ZVImgIsComparing();
        const QString view = nameOf(core) + (comparing ? QStringLiteral(" (comparing)") : QString());
        const cv::Mat working = ZVImgCore::s_curImg.clone();
        const cv::Mat backup = ZVImgCore::s_bakImg.clone();
        const ZVHostAdjustUI::Operation tone = m_pTone->GetOperation();
        QString step;
        switch (random() % 11) {
        case 0: { // a tone preview
            static const char* const kinds[] = {"Brightness", "Contrast", "Gamma", "Threshold"};
            const char* kind = kinds[random() % 4];
            int value = 0;
            if (kind == QByteArray("Threshold")) {
                value = 40 + int(random() % 160);
                m_pTone->findChild<QGroupBox*>(QStringLiteral("groupBoxThreshold"))->setChecked(true);
            } else if (kind == QByteArray("Gamma")) {
                value = 50 + int(random() % 130);
            } else {
                value = int(random() % 121) - 60;
            }
            m_pTone->findChild<QSlider*>(QStringLiteral("slider") + QLatin1String(kind))->setValue(value);
            step = QStringLiteral("tone %1 %2").arg(QLatin1String(kind)).arg(value);
            // The tone preview takes the working image: a dye preview there has ended.
            if (m_pTone->GetOperation() != ZVHostAdjustUI::NoOperation)
                m_mapDyeShown.remove(core);
            break;
        }
        case 1:
        case 2: {
            const bool apply = random() % 2 == 0;
            step = apply ? QStringLiteral("tone Apply") : QStringLiteral("tone Cancel");
            clickTone(apply ? "pushButtonApply" : "pushButtonCancel");
            if (tone != ZVHostAdjustUI::NoOperation)
                m_mapDyeShown.remove(core);
            break;
        }
        case 3:
        case 4: {
            const auto& swatch = c_swatches[random() % (sizeof(c_swatches) / sizeof(c_swatches[0]))];
            step = QStringLiteral("dye %1").arg(QLatin1String(swatch.button + 10));
            clickDye(swatch.button);
            const QColor colour(swatch.r, swatch.g, swatch.b);
            activeCore();
            if (same(ZVImgCore::s_curImg, dyed(ZVImgCore::s_bakImg, colour))) {
                m_mapDyeShown.insert(core, colour);
            } else if (!same(ZVImgCore::s_curImg, working)) {
                *why = QStringLiteral("%1: the swatch neither dyed the view nor left it as it was").arg(step);
                break;
            }
            break;
        }
        case 5:
            step = QStringLiteral("dye Cancel");
            clickDye("pushButtonCancel");
            m_mapDyeShown.remove(core);
            break;
        case 6: {
            const QColor shown = shownColour();
            const bool showing = m_mapDyeShown.contains(core);
            step = QStringLiteral("Apply As A New Image (%1 shown as current%2)")
                       .arg(shown.name(), showing ? QStringLiteral(", a dye preview showing") : QString());
            const int views = m_host.window()->GetImageFrames().size();
            clickDye("pushButtonApply");
            m_mapDyeShown.remove(core);
            ZVImgCore* copy = activeCore();
            if (m_host.window()->GetImageFrames().size() != views + 1 || !copy || copy == core) {
                *why = QStringLiteral("%1: no copy became the active view").arg(step);
                break;
            }
            const cv::Mat expected = showing ? working : dyed(backup, shown);
            if (!same(ZVImgCore::s_curImg, expected))
                *why = QStringLiteral("%1: the copy is %2, not %3").arg(step, describe(ZVImgCore::s_curImg),
                                                                        showing ? QStringLiteral("what the view showed")
                                                                                : QStringLiteral("the view dyed with it"));
            break;
        }
        case 7:
            if (core->m_strFilePath.isEmpty()) {
                step = QStringLiteral("(no file to save over)");
                break;
            }
            step = QStringLiteral("Save Image As over its own file");
            m_savePath = core->m_strFilePath;
            m_host.trigger(QStringLiteral("actionSaveImageAs"));
            ZVHostFixture::clearMessages();
            if (!same(ZVHostFixture::readImage(m_savePath), working))
                *why = QStringLiteral("%1: the file does not hold what the view showed").arg(step);
            break;
        case 8:
        case 9: {
            const int mode = int(random() % 3);
            static const char* const actions[] = {"actionRotate", "actionMirrorHorizontal", "actionMirrorVertical"};
            step = QLatin1String(actions[mode] + 6);
            m_host.trigger(QLatin1String(actions[mode]));
            activeCore();
            if (comparing) {
                // Refused: the previews stay as they were.
                if (!same(ZVImgCore::s_curImg, working) || !same(ZVImgCore::s_bakImg, backup)
                    || m_pTone->GetOperation() != tone)
                    *why = QStringLiteral("%1: refused during a compare, but the image or its preview changed").arg(step);
                break;
            }
            // Modes 0, 1 and 2: a quarter turn, then cv::flip codes 1 and 0.
            const cv::Mat turned = ZVHostFixture::oriented(backup, 2 - mode);
            if (!same(ZVImgCore::s_bakImg, turned) || !same(ZVImgCore::s_curImg, turned))
                *why = QStringLiteral("%1: the result is not the committed image turned").arg(step);
            m_mapDyeShown.remove(core);
            break;
        }
        default: {
            if (random() % 3 == 0) {
                step = comparing ? QStringLiteral("compare off") : QStringLiteral("compare on");
                m_host.trigger(QStringLiteral("actionCompare"));
                break;
            }
            const QList<ZVThumbnailFrame*> tiles = ZVGetThumbnailList()->GetOpenedThumbnails();
            ZVThumbnailFrame* tile = tiles.value(int(random() % std::max(1, tiles.size())));
            m_host.clickStripTile(tile);
            step = QStringLiteral("strip: %1").arg(nameOf(activeCore()));
            break;
        }
        }
        steps->append(QStringLiteral("%1. on %2: %3").arg(i + 1).arg(view, step));
        if (!why->isEmpty())
            return false;
    }
    steps->append(QStringLiteral("both Cancels on every view"));
    return checkEveryView(why);
}

void tst_ZVHostPreviews::randomSequences()
{
    const unsigned first = qEnvironmentVariableIsSet("ZVHOST_PREVIEW_SEED")
        ? unsigned(qEnvironmentVariableIntValue("ZVHOST_PREVIEW_SEED"))
        : c_firstSeed;
    const int sequences = qEnvironmentVariableIsSet("ZVHOST_PREVIEW_SEQUENCES")
        ? qEnvironmentVariableIntValue("ZVHOST_PREVIEW_SEQUENCES")
        : c_sequences;
    for (int i = 0; i < sequences; ++i) {
        const unsigned seed = first + unsigned(i);
        QStringList steps;
        QString why;
        if (!runSequence(seed, &steps, &why))
            QFAIL(qPrintable(QStringLiteral("seed %1 (ZVHOST_PREVIEW_SEED=%1 ZVHOST_PREVIEW_SEQUENCES=1): %2\n  %3")
                                 .arg(seed)
                                 .arg(why, steps.join(QStringLiteral("\n  ")))));
    }
    if (ZVImgIsComparing())
        m_host.trigger(QStringLiteral("actionCompare"));
    ZVGetThumbnailList()->closeAllImage();
}

ZV_TEST_MAIN(tst_ZVHostPreviews)
#include "tst_zvhost_previews.moc"
