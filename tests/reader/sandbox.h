#pragma once
// A program folder of its own: components copied from the build's stage,
// registered in a registry of the folder's own.
#include <functional>
#include <string>
#include <vector>

#include "qv/forms.h"
#include "testing.h"

class Sandbox {
 public:
  explicit Sandbox(const std::vector<std::string>& components);
  ~Sandbox();
  const std::string& folder() const { return dir_.path(); }
  std::string file(const std::string& name) const { return dir_.file(name); }

  // Creates `progId`, calls `method`; `scenario` runs once the modal window
  // shows, and the window is closed after it unless it closed it itself.
  // Returns whether the call returned an empty result.
  bool Run(const char* progId, const char* method, const std::function<void(qv::Form*)>& scenario);

  // The mode of the recitation device of this folder ("" when none).
  std::string AudioMode() const;
  long AudioPosition() const;

 private:
  qvtest::TempDir dir_;
};
