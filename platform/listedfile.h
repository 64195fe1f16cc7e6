#pragma once

#include "interfaces.h"
#include "lists.h"

namespace velquor {

/// The file the browsing lists show selected, and reading it from the disk: what a decoding
/// run reads.
class ListedFile : public FileSource {
public:
    ListedFile(const DirectoryList &directories, const FileList &files)
        : directories_(directories), files_(files)
    {
    }
    QString directoryPath() override { return directories_.path(); }
    QString selectedFileName() override { return files_.fileName(); }
    ReadStatus readFile(const QString &path, std::int64_t maxBytes, QByteArray &bytes,
                        FileIdentity &identity) override;

private:
    const DirectoryList &directories_;
    const FileList &files_;
};

} // namespace velquor
