// Arbitrary bytes read as a remembered printer selection (the stream of the fold-position and
// calibration dialogs) and as a remembered settings block. Both must be refused or applied
// without reading past the input or trusting its sizes.

#include "printing/PrinterSupport.h"

#include <cstdint>
#include <QBuffer>
#include <QGuiApplication>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TPrinterSupport &support = PrinterSupport();
    support.SetDeviceMode(bytes);
    QBuffer input(&bytes);
    input.open(QIODevice::ReadOnly);
    support.LoadFromStream(input);
    return 0;
}
