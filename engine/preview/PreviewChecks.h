// Whether a found file can be previewed, and what kind of document a copied file is.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "engine/model/FileNode.h"

namespace keldrin::preview {

// Files longer than this are not loaded into the text and hex views, nor copied for a preview.
inline constexpr uint64_t kMaxPreviewBytes = 104857600;

enum class PreviewCheck {
    kCanPreview,
    kNoContent,  // no properties, or an empty file
    kFolder,
    kEncrypted,
    kTooBig,
};

// The attribute checks count only where the properties say the attributes are known, and the size
// check only where the size is.
PreviewCheck CanPreview(const CFileNode* node);
// The message the user is shown (English; the wizard translates it); empty for kCanPreview.
const char* PreviewCheckMessage(PreviewCheck check);

// A rich-text document: "{\rtf" (any case) at the start and, past trailing CR, LF and NUL bytes
// within the last 512, a closing brace at the end. Files of 4 bytes or less are not.
bool IsRtfFile(const std::string& path);
bool IsRtfBytes(std::span<const uint8_t> head, std::span<const uint8_t> tail, uint64_t length);

// A compound file holding a stream "WordDocument", "Book" or "Workbook" (names compared without
// case, as the format does): a binary Word or Excel document. Anything else, damaged or not a
// compound file, is not.
bool IsOfficeDocument(const std::string& path);
bool IsOfficeDocumentBytes(std::span<const uint8_t> file);

}  // namespace keldrin::preview
