#pragma once

#include <QString>

namespace pagelark {

// What a list shows in place of its rows when it has none.
struct EmptyState {
    QString symbol;
    QString title;
    QString message;

    bool operator==(const EmptyState&) const = default;
};

} // namespace pagelark
