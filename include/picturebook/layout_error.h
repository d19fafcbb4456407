#pragma once
#include <stdexcept>
#include <string>

#include "picturebook/export.h"

namespace pb {

// One clear error about a layout: the file, the line in it (0 where there is none), the
// place (the node, bone, key list or key the error is about) and the reason. what() is
// "FILE:LINE: place: reason", the form editors jump to; an error where no file was read (a
// module or folder that is not there) has no file, and what() is "reason". An error about a
// node that a fragment brings names the fragment's file and line, and where it was inserted
// ("res/S.yaml:12", and on, where fragments insert fragments):
// "FILE:LINE: place: reason (inserted at res/S.yaml:12)".
class PICTUREBOOK_API LayoutError : public std::runtime_error {
 public:
  LayoutError(std::string file, std::string place, std::string reason, int line = 0,
              std::string insertedAt = {})
      : std::runtime_error(format(file, line, place, reason, insertedAt)),
        file_(std::move(file)),
        place_(std::move(place)),
        reason_(std::move(reason)),
        insertedAt_(std::move(insertedAt)),
        line_(line) {}
  const std::string& file() const { return file_; }
  int line() const { return line_; }
  const std::string& place() const { return place_; }
  const std::string& reason() const { return reason_; }
  // Where the fragment that holds the place was inserted; empty: the file is the layout's own.
  const std::string& insertedAt() const { return insertedAt_; }

  // The file and where it was inserted are shown escaped (file() and insertedAt() keep them as
  // they are), so that the message stays one line whatever the name of a file holds.
  static std::string format(const std::string& file, int line, const std::string& place,
                            const std::string& reason, const std::string& insertedAt = {});

 private:
  std::string file_, place_, reason_, insertedAt_;
  int line_;
};

}  // namespace pb
