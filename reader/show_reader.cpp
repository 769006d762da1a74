// The reader window of a profile's layout, shown modally.
#include "list_window.h"
#include "paged_window.h"

void ShowReaderWindow(const ClassicProfile& profile) {
  if (profile.layout == ClassicProfile::Layout::List) (new ListReaderWindow(profile))->ShowModal();
  else (new PagedReaderWindow(profile))->ShowModal();
}
