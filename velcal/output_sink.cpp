// The output file of a command; see output_sink.h.
#include "velcal/output_sink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "store/io_error.h"
#include "velcal/invocation.h"

namespace veltrano::velcal {

OutputSink::OutputSink(const std::string& target, std::FILE* standardOutput) {
  if (target == "-") {
    stream_ = standardOutput;
    return;
  }
  // A link there (one the owner rule lets be followed) is replaced like a
  // file, unless it leads to a FIFO or device, or to a descriptor of this
  // process (/dev/stdout), whatever that holds.
  target_ = ResolveNamedPath(target, LastLink::Keep);
  if (target_->info && S_ISLNK(target_->info->st_mode)) {
    NamedPath followed = ResolveNamedPath(target);
    if (followed.IsSpecial() || followed.kernelLink) {
      out_ = OpenSpecial(followed);
      return;
    }
  }
  if (target_->info && S_ISDIR(target_->info->st_mode)) ThrowErrno(EISDIR, target);
  // A FIFO or a device (/dev/stdout, a printer) is written into: renaming a
  // file over it would take its name away from everyone else.
  if (target_->IsSpecial()) {
    out_ = OpenSpecial(*target_);
    return;
  }
  temporary_.emplace(target_->directory, target_->name,
                     target_->name + ".velcal-" + std::to_string(::getpid()) + ".tmp", 0644);
  // A file kept private stays private: the new file takes the read and
  // write bits of the file it replaces.
  if (target_->info && S_ISREG(target_->info->st_mode)) {
    SetFileMode(temporary_->file(), target_->info->st_mode & 0666);
  }
}

void OutputSink::Commit() {
  Flush();
  if (stream_ != nullptr) {
    if (std::fflush(stream_) != 0) ThrowErrno(errno, "standard output: write");
  } else if (temporary_) {
    temporary_->Commit();
  } else {
    out_.Close();
  }
}

void OutputSink::Flush() {
  if (stream_ != nullptr) {
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), stream_) != buffer_.size()) {
      ThrowErrno(errno, "standard output: write");
    }
  } else if (temporary_) {
    temporary_->Append(buffer_);
  } else {
    WriteNext(out_, buffer_.data(), buffer_.size());
  }
  buffer_.clear();
}

// Opens the FIFO or device the walk found, refused where another user's
// link led to it, and only when the name still names what the walk saw.
FileHandle OutputSink::OpenSpecial(const NamedPath& target) {
  if (!target.NamedDirectly()) {
    throw CommandError(target.given + ": a " + std::string(KindOf(*target.info)) +
                       " reached through another user's symbolic link: not written");
  }
  FileHandle out = OpenFileAt(target.directory, target.name, O_WRONLY | target.NoFollow());
  const struct stat opened = StatOpenFile(out);
  if (opened.st_dev != target.info->st_dev || opened.st_ino != target.info->st_ino) {
    throw CommandError(target.given + ": replaced while it was opened: not written");
  }
  return FileHandle(out.Release(), target.given);
}

const char* OutputSink::KindOf(const struct stat& info) {
  if (S_ISFIFO(info.st_mode)) return "FIFO";
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "device";
  return "special file";
}

}  // namespace veltrano::velcal
