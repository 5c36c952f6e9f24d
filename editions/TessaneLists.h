#pragma once
// Tessane's designs of the three certificate lists (frmMerch整车输入, frmMerch, frmMerch作废):
// their button rows and search panels, and whole-table reading without a filter holder.

namespace kopr::editions {

// Registers the three list variants for Edition::Tessane; Brevik's lists stay as designed.
void RegisterTessaneLists();

}  // namespace kopr::editions
