#pragma once

#include "browse/annotation_list_model.h"

namespace pagelark {

class AppleBooksReader;

// The detail pane's refresh source: one book's annotations read again by `reader`, which keeps
// no state and so may run on the thread pool. The reader must outlive the returned function.
AnnotationListModel::AnnotationFetcher annotationFetcher(const AppleBooksReader& reader);

} // namespace pagelark
