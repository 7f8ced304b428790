/*
 * Answers version queries by comparing a file's canonical path with the running executable's. Only
 * a match gets the build's compiled-in version, packed into two words and unpacked by fromWords.
 */
#include "localization/FileInfo.h"

#include "platform/BuildVersion.h"

#include <QCoreApplication>
#include <QFileInfo>

TProjVersion TProjVersion::fromWords(uint32_t mostSignificant, uint32_t leastSignificant)
{
    TProjVersion version;
    version.vv = uint8_t(mostSignificant >> 16);
    version.rr = uint8_t(mostSignificant);
    version.mm = uint8_t(leastSignificant >> 16);
    version.pp = uint8_t(leastSignificant);
    return version;
}

QString TProjVersion::text() const
{
    return QString::asprintf("%d.%.2d.%.4d.%.4d", vv, rr, mm, pp);
}

TFileInfo::TFileInfo(const QString &fileName)
{
    Load(fileName);
}

void TFileInfo::Load(const QString &fileName)
{
    m_fileName = fileName;
    // Reset first, so a failed reload does not keep the previous file's version.
    m_version = {};
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    // A file that does not exist has an empty canonical path and never matches, because an empty
    // program path fails too.
    m_success = !program.isEmpty() && QFileInfo(fileName).canonicalFilePath() == program;
    if (m_success)
        m_version = TProjVersion::fromWords(uint32_t(DZ_VERSION_MAJOR) << 16 | uint32_t(DZ_VERSION_MINOR),
                                            uint32_t(DZ_VERSION_RELEASE) << 16 | uint32_t(DZ_VERSION_BUILD));
}

const TFileInfo &ProgramFileInfo()
{
    // Built on the first call. The function-local static is initialised once, even when first
    // reached from several threads.
    static const TFileInfo info(QCoreApplication::applicationFilePath());
    return info;
}
