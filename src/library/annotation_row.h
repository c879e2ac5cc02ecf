#pragma once

namespace pagelark {

class SqliteStatement;

// Which rows of ZAEANNOTATION are annotations at all: the reader keeps only `kept` rows and the
// diagnostics count the others by kind, so both go by this one rule.
enum class AnnotationRowKind { noAssetId, deleted, empty, kept };
struct AnnotationRowColumns {
    int assetId;
    int selectedText;
    int note;
    int deleted;
};
AnnotationRowKind annotationRowKind(const SqliteStatement& row, const AnnotationRowColumns& columns);
// The same rule on values already read from the row.
constexpr AnnotationRowKind annotationRowKind(bool hasAssetId, bool deleted, bool hasText, bool hasNote)
{
    if (!hasAssetId)
        return AnnotationRowKind::noAssetId;
    if (deleted)
        return AnnotationRowKind::deleted;
    return hasText || hasNote ? AnnotationRowKind::kept : AnnotationRowKind::empty;
}

} // namespace pagelark
