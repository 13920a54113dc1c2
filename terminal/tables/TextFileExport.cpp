/*
 * Writes the marked rows of a table, in sorted order, as lines of a text file. The file is opened
 * and its end found first, as that offset decides whether a heading is needed; the output is then
 * built in memory and written in one go. A failure hands back the system's error text.
 */
#include "terminal/tables/TextFileExport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Cp1251.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/ExportValues.h"

namespace kestra::tables {

namespace {

// Closes the descriptor on every path.
class FileHandle {
public:
    explicit FileHandle(int fd) : m_fd(fd) {}
    ~FileHandle()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int Get() const { return m_fd; }
    // Gives up ownership, so that the destructor does not close the descriptor again.
    int Release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    // write may take fewer bytes than asked, so the rest is sent from where it stopped; an
    // interrupted call is repeated.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

FileExportResult ExportRowsToFile(const CTRowSet& rows, const std::filesystem::path& file, bool truncate,
                                  const std::string& timeStamp, std::string* error)
{
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : 0);
    FileHandle fd(::open(file.c_str(), flags, 0666));
    if (fd.Get() < 0) {
        if (error) *error = std::strerror(errno);
        return FileExportResult::NotOpened;
    }
    // The file is not opened for appending, so writes would start at offset 0 and overwrite
    // earlier lines. The seek moves to the end and also returns the size, 0 for a new or truncated
    // file.
    const off_t end = ::lseek(fd.Get(), 0, SEEK_END);
    if (end < 0) {
        if (error) *error = std::strerror(errno);
        return FileExportResult::WriteFailed;
    }

    const CTHeader& header = rows.GetHeader();
    const std::vector<int> columns = VisibleColumns(header);
    std::string out;
    if (end == 0) {
        out += W("Время");
        for (int c : columns) {
            out += '\t';
            out += header.GetColumn(c)->GetCaption();
        }
        out += "\r\n";
    }
    for (int p = 0; p < rows.GetCount(); ++p) {
        const CTRow* row = rows.GetSortedRowPtr(p);
        if (!row || !row->GetMark()) continue;
        out += timeStamp;
        for (int c : columns) {
            out += '\t';
            out += ExportCellText(*row, c);
        }
        out += "\r\n";
    }

    // close is checked too, since a delayed write error can surface there. When WriteAll fails,
    // the handle's destructor closes the file after errno has been read.
    if (!WriteAll(fd.Get(), out) || ::close(fd.Release()) != 0) {
        if (error) *error = std::strerror(errno);
        return FileExportResult::WriteFailed;
    }
    return FileExportResult::Written;
}

}  // namespace kestra::tables
