#pragma once
// Which program is running: Brevik (the current edition) or Tessane (the earlier edition built
// from the same forms). Set once by a program's main before the subsystems are wired; tests
// switch it in-process. The shared forms ask it at the few places where the editions differ.

namespace kopr {

enum class Edition { Brevik, Tessane };

Edition CurrentEdition();
void SetEdition(Edition edition);
inline bool IsTessane() { return CurrentEdition() == Edition::Tessane; }

}  // namespace kopr
