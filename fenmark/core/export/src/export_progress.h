#pragma once

#include "fenmark/export/export_formats.h"

namespace fenmark {

// Thrown inside the writers when the progress callback asks to stop; exportBytes catches it.
struct ExportStopped {};

// Calls the export's progress callback every few thousand rows.
class RowTicker {
public:
    RowTicker(const ExportProgress& progress, std::size_t rows) : progress_(progress), rows_(rows) {}
    void operator()(std::size_t done) const {
        if (progress_ && done % kEvery == 0 && !progress_(done, rows_))
            throw ExportStopped{};
    }

private:
    static constexpr std::size_t kEvery = 4096;
    const ExportProgress& progress_;
    std::size_t rows_;
};

} // namespace fenmark
