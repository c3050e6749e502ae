// The menus and screens of the toolkit that the key functions open and that are not built yet.
// Placeholders: each routine leaves a "stub" line in the trace.
#pragma once

namespace ui {

void DictionaryMenu();        // DIC-TIONARY-MENU
void FeedbackMenu();          // FEEDBACK-MENU
void ReviewVocabularyMenu();  // REVIEW-VOCAB-MENU
void AuditoryPromptsMenu();   // AUDITORY-PROMPT-MENU
void DynamicActivityMenu();   // DYNAMIC-ACTIVITY-MENU
void ClockMenu();             // CLOCK-MENU
void OutputMenu();            // OUTPUT-MENU
void MaintenanceMenu();       // MAINT-MENU
void SqpsMenu();              // MAINT-MENU with Shift and Ctrl: the SQP-mode menu
void DebuggingMenu();         // TRANSFER-MEMORY-MENU with Shift and Ctrl
// The vocabulary search of the word index's result menu: the records whose messages hold the word.
void VocabSearchMenu(const char* word);

}  // namespace ui
