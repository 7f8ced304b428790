#include "workspace/JpegResource.h"

#include "platform/Error.h"
#include "workspace/Resources.h"

#include <csetjmp>
#include <cstdio>
#include <QFile>

#include <jpeglib.h>

namespace {

// libjpeg reports fatal errors through a callback that must not return: it jumps back here.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void onFatalError(j_common_ptr info)
{
    auto *manager = reinterpret_cast<ErrorManager *>(info->err);
    (*info->err->format_message)(info, manager->message);
    std::longjmp(manager->jump, 1);
}

// The program's pictures are its own: a damaged one (libjpeg's warnings) is an error too.
void onMessage(j_common_ptr info, int level)
{
    if (level < 0)
        onFatalError(info);
}

// Runs a step of libjpeg; false when libjpeg gave up on the bytes. The step must hold no objects
// with destructors: the jump out of libjpeg passes over them.
template <typename Step> bool guarded(ErrorManager &errors, Step step)
{
    if (setjmp(errors.jump))
        return false;
    step();
    return true;
}

} // namespace

QImage DecodeJpeg(const QByteArray &bytes)
{
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onFatalError;
    errors.base.emit_message = onMessage;
    jpeg_create_decompress(&info);
    QImage picture;
    bool ok = guarded(errors, [&] {
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(bytes.constData()),
                     static_cast<unsigned long>(bytes.size()));
        jpeg_read_header(&info, TRUE);
        info.out_color_space = JCS_EXT_BGRA; // the byte order of Format_RGB32
        jpeg_start_decompress(&info);
    });
    if (ok) {
        picture = QImage(int(info.output_width), int(info.output_height), QImage::Format_RGB32);
        ok = !picture.isNull() && guarded(errors, [&] {
            while (info.output_scanline < info.output_height) {
                JSAMPROW row = picture.scanLine(int(info.output_scanline));
                jpeg_read_scanlines(&info, &row, 1);
            }
            jpeg_finish_decompress(&info);
        });
    }
    jpeg_destroy_decompress(&info);
    if (!ok)
        throw EError(QStringLiteral("JPEG: ") + QString::fromLatin1(errors.message));
    return picture;
}

QImage LoadJpegResource(const QString &name)
{
    InitWorkspaceResources();
    QFile file(QStringLiteral(":/jpeg/") + name + QStringLiteral(".jpg"));
    if (!file.open(QIODevice::ReadOnly))
        throw EError(QStringLiteral("Resource not found: ") + name);
    return DecodeJpeg(file.readAll());
}
