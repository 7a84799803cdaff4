// Report templates (print.rmf) are files users edit and pass around. Any bytes must read or be refused
// with a message; a template that was read must write and read back unchanged.
#include "fenmark/report/template_file.h"

#include <cstdint>
#include <cstdlib>

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const fenmark::TemplateLoad load = fenmark::readTemplate(bytes);
    if (!load.ok())
        return 0;
    const QByteArray written = fenmark::writeTemplate(load.report);
    const fenmark::TemplateLoad again = fenmark::readTemplate(written);
    if (!again.ok() || fenmark::writeTemplate(again.report) != written)
        std::abort();
    return 0;
}
