/*
 * Hands QML the process-wide backup and metadata cache singletons as plain QObject pointers, so
 * each is reached without a registration of its own.
 */
#include "app/shared_stores.h"

#include "backup/backup_store.h"
#include "metadata/metadata_cache_store.h"

namespace pagelark {

SharedStores::SharedStores(QObject* parent)
    : QObject(parent)
{ }

QObject* SharedStores::backup()
{
    return &BackupStore::shared();
}

QObject* SharedStores::metadataCache()
{
    return &MetadataCacheStore::shared();
}

} // namespace pagelark
