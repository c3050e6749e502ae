// The hooks of the auditory prompts and of the prediction-list scanning (init_prompts.cpp).
#pragma once

namespace app {

// Fills access_methods::PromptHost and the prediction list's entries of ScanHost.
void InstallPromptHost();

}  // namespace app
