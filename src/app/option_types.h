/*
 * Makes the core's choice enumerations and its options list model usable from QML under short
 * names, without turning the core types into QObjects. Each wrapper class is an uncreatable
 * QObject whose QML_EXTENDED_NAMESPACE pulls in the enums declared in one core namespace. QML can
 * therefore read values such as Sort.TitleDesc, but it can never instantiate Sort itself.
 */
#pragma once

#include "browse/browse_options.h"
#include "export/export_format.h"
#include "platform/option_list_model.h"
#include "store/library_loader.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The core's choice enumerations and their options model as QML names them: Sort.TitleDesc,
// Filter.Last30Days, ExportScope.Selected, ExportFormat.Csv, DataSource.Backup.
namespace pagelark::qml {

class SortValues : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Sort)
    QML_UNCREATABLE("Only its values are used")
    QML_EXTENDED_NAMESPACE(pagelark::sort_options)
};

class FilterValues : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Filter)
    QML_UNCREATABLE("Only its values are used")
    QML_EXTENDED_NAMESPACE(pagelark::filter_options)
};

class ExportScopeValues : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ExportScope)
    QML_UNCREATABLE("Only its values are used")
    QML_EXTENDED_NAMESPACE(pagelark::export_scope_options)
};

class ExportFormatValues : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ExportFormat)
    QML_UNCREATABLE("Only its values are used")
    QML_EXTENDED_NAMESPACE(pagelark::export_format_options)
};

class DataSourceValues : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(DataSource)
    QML_UNCREATABLE("Only its values are used")
    QML_EXTENDED_NAMESPACE(pagelark::data_source_options)
};

// QML_FOREIGN registers OptionListModel, declared elsewhere, under this QML name without changing
// that class; because it is uncreatable, QML can use instances handed to it but cannot build its
// own.
struct OptionListModelForeign {
    Q_GADGET
    QML_FOREIGN(pagelark::OptionListModel)
    QML_NAMED_ELEMENT(OptionListModel)
    QML_UNCREATABLE("The models that own the choices provide them")
};

} // namespace pagelark::qml
