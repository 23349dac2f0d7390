#include "ZVHostSample.h"
#include "zvhostfixture.h"
#include "zvtest.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace
{

// The share of the pixels in @p rect of @p image that have the stained pink of the sample.
double stainedShare(const QImage& image, const QRect& rect)
{
    const QImage area = image.copy(rect).convertToFormat(QImage::Format_RGB32);
    qint64 stained = 0;
    for (int y = 0; y < area.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(area.constScanLine(y));
        for (int x = 0; x < area.width(); ++x) {
            const int r = qRed(row[x]);
            const int g = qGreen(row[x]);
            const int b = qBlue(row[x]);
            if (r > g + 25 && b > g + 15)
                ++stained;
        }
    }
    return area.isNull() ? 0.0 : double(stained) / (double(area.width()) * area.height());
}
} // namespace

// The program on a real X display: zvhost starts under Xvfb with the sample folder and three of
// its images, grabs the screen and quits. Skipped where Xvfb is not installed.
class tst_ZVHostXvfb : public QObject
{
    Q_OBJECT

private slots:
    void windowDocksAndThumbnailsAreDrawn();
};

void tst_ZVHostXvfb::windowDocksAndThumbnailsAreDrawn()
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfb.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        QSKIP("Xvfb is not installed");
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("zvhost"));
    QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString sample = dir.filePath(QStringLiteral("sample"));
    QString error;
    QVERIFY2(ZVHostSample::Write(sample, &error), qPrintable(error));
    const QString config = dir.filePath(QStringLiteral("config"));
    QVERIFY(QDir().mkpath(config));
    const QString screen = dir.filePath(QStringLiteral("screen.png"));

    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    env.remove(QStringLiteral("ZV_TEST_MODE"));
    env.insert(QStringLiteral("ZVHOST_NO_SPLASH"), QStringLiteral("1"));
    host.setProcessEnvironment(env);
    host.setProcessChannelMode(QProcess::SeparateChannels);
    const QStringList images{QDir(sample).filePath(QStringLiteral("stitch_tile_01.png")),
                             QDir(sample).filePath(QStringLiteral("edf_focus_02.png")),
                             QDir(sample).filePath(QStringLiteral("hdr_frame_03.png"))};
    host.start(xvfb, QStringList{QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1600x1000x24"),
                                 program, QStringLiteral("--no-splash"), QStringLiteral("--grab"), screen} + images);
    QVERIFY2(host.waitForStarted(30000), qPrintable(host.errorString()));
    QVERIFY2(host.waitForFinished(180000), "zvhost did not quit within three minutes");
    const QString out = QString::fromLocal8Bit(host.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(host.readAllStandardError());
    // It quits cleanly: no crash, exit code 0.
    QCOMPARE(host.exitStatus(), QProcess::NormalExit);
    QVERIFY2(host.exitCode() == 0, qPrintable(err.right(2000)));

    // Where the window and its docks lie on the screen, as the program reports them.
    QMap<QString, QRect> places;
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() == 6 && words.at(0) == QLatin1String("zvhost:"))
            places.insert(words.at(1), QRect(words.at(2).toInt(), words.at(3).toInt(), words.at(4).toInt(), words.at(5).toInt()));
    }
    for (const char* name : {"window", "central", "dockFolder", "dockOpened", "dockMeasure", "dockData"})
        QVERIFY2(places.contains(QString::fromLatin1(name)), qPrintable(QStringLiteral("%1 not reported in: %2").arg(name, out)));

    const QImage picture(screen);
    QVERIFY(!picture.isNull());
    QCOMPARE(picture.size(), QSize(1600, 1000));
    // Nothing drawn is blank: the window, each dock, the view.
    for (auto it = places.constBegin(); it != places.constEnd(); ++it) {
        const QRect area = it.value() & picture.rect();
        QVERIFY2(!area.isEmpty(), qPrintable(it.key()));
        QVERIFY2(ZVHostFixture::greySpread(picture, area) > 40, qPrintable(it.key()));
    }
    // The folder's thumbnails, the strip's tiles and the view show the sample's stained tissue.
    QVERIFY(stainedShare(picture, places.value(QStringLiteral("dockFolder"))) > 0.08);
    QVERIFY(stainedShare(picture, places.value(QStringLiteral("dockOpened"))) > 0.08);
    QVERIFY(stainedShare(picture, places.value(QStringLiteral("central"))) > 0.2);
    // The measurement column, a grey and white panel, is no picture.
    QVERIFY(stainedShare(picture, places.value(QStringLiteral("dockMeasure"))) < 0.02);

    // Quitting closed every view: no temporary image is left.
    const QDir temp(QDir(config).filePath(QStringLiteral("ZV/zvhost/TempImage")));
    QVERIFY(temp.exists());
    QCOMPARE(temp.entryList(QDir::Files), QStringList());
}

ZV_TEST_MAIN(tst_ZVHostXvfb)
#include "tst_zvhost_xvfb.moc"
