#pragma once

#include <cstdint>
#include <QString>

// A file version of four parts: major, minor, release and build. Each part keeps only the low
// 8 bits of the 16-bit word it comes from (a build number 300 reads as 44).
struct TProjVersion {
    uint8_t vv = 0; // major
    uint8_t rr = 0; // minor
    uint8_t mm = 0; // release
    uint8_t pp = 0; // build

    // From the two 32-bit halves of a file version: major and minor in the most significant one,
    // release and build in the least significant one.
    static TProjVersion fromWords(uint32_t mostSignificant, uint32_t leastSignificant);

    // "1.00.0004.0142" for version 1.0.4.142, as the settings keep it.
    QString text() const;
};

// The version information of a file. Linux programs carry no version resource: the program's own
// executable answers with the version compiled in by the build, every other file with 0.0.0.0.
class TFileInfo
{
public:
    explicit TFileInfo(const QString &fileName);

    void Load(const QString &fileName);

    const QString &FileName() const { return m_fileName; }
    const TProjVersion &FileVersion() const { return m_version; }
    // Whether the last Load found version information.
    bool Success() const { return m_success; }

private:
    QString m_fileName;
    TProjVersion m_version;
    bool m_success = false;
};

// The version information of the running program, read once.
const TFileInfo &ProgramFileInfo();
