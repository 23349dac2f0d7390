#ifndef ZVPICMODELFIXTURE_H
#define ZVPICMODELFIXTURE_H

#include "ZVImgCore.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// The process-wide state of the image model (working pair, image channel, pair numbering and
// temporary folder), put back to a fresh start before each test of a picmodel test program.
class ZVPicModelFixture
{
public:
    // Returns the folder of the model's temporary pairs, ending in a slash.
    static QString tempFolder()
    {
        return QStandardPaths::standardLocations(QStandardPaths::AppConfigLocation).value(0) + QStringLiteral("/TempImage/");
    }

    // Returns a new model whose pixels @p pixels fill the working pair (copies of their own), as
    // a loaded image's do, in temporary state @p state.
    static std::unique_ptr<ZVImgCore> loadedModel(const cv::Mat& pixels, int state = 1)
    {
        ZVImgCore::s_curImg = pixels.clone();
        ZVImgCore::s_bakImg = pixels.clone();
        auto core = std::make_unique<ZVImgCore>();
        core->m_nTempState = state;
        return core;
    }

    // Empties the working pair and the image channel, numbers pairs from 0 again and removes the
    // temporary folder (whatever blocks it). The first call points XDG_CONFIG_HOME at a private
    // folder when the environment sets none, so that a test run by hand never touches the user's
    // configuration. Returns false when no such folder can be made.
    bool reset()
    {
        if (qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME")) {
            m_configDir = std::make_unique<QTemporaryDir>();
            if (!m_configDir->isValid())
                return false;
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_configDir->path()));
        }
        ZVImgCore::s_curImg.release();
        ZVImgCore::s_bakImg.release();
        ZVImgCore::s_ObserverList.clear();
        ZVImgCore::s_count = 0;
        const QString folder = tempFolder();
        QFile::remove(folder.chopped(1));
        QDir(folder).removeRecursively();
        return true;
    }

private:
    std::unique_ptr<QTemporaryDir> m_configDir;
};

#endif // ZVPICMODELFIXTURE_H
