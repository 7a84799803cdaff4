#pragma once

class QWidget;

namespace pondra {

class CVoskBCDoc;

// File extension and filter of series files.
inline constexpr const char* kSeriesExtension = "vbc";

// Save and Save As with the file dialog; false when cancelled or failed.
bool SaveSeriesInteractive(CVoskBCDoc& document, QWidget* parent, bool askName);
// The CSV export with its save dialog (title 150, filter 151).
bool ExportSeriesInteractive(CVoskBCDoc& document, QWidget* parent);
// The usual question before a modified series is closed; false when the close is cancelled.
bool AskToSave(CVoskBCDoc& document, QWidget* parent);

} // namespace pondra
