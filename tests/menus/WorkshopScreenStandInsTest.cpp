// Weak stand-ins of the workshop list for this suite while the archive code is not linked in:
// the list keeps what a test puts in it, a scan only marks it unsorted, the folder cannot be
// listed and nothing is deleted. The library's own definitions replace them once it has them.
#include "levels/Workshop.h"

namespace {
std::vector<WorkshopEntry> standInLevels;
bool standInSorted = false;
} // namespace

__attribute__((weak)) std::vector<WorkshopEntry>& workshopLevels() { return standInLevels; }
__attribute__((weak)) int workshopItemCount() { return 0; }
__attribute__((weak)) bool isWorkshopListSorted() { return standInSorted; }
__attribute__((weak)) void setWorkshopListSorted(bool sorted) { standInSorted = sorted; }
__attribute__((weak)) void scanWorkshopLevels() { standInSorted = false; }
__attribute__((weak)) int countWorkshopFolderItems() { return -1; }
__attribute__((weak)) bool deleteWorkshopArchive(std::size_t) { return false; }
__attribute__((weak)) std::string workshopFolder() { return {}; }
__attribute__((weak)) void unmountWorkshopArchives() {}
