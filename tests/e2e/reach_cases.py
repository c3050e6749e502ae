"""The cases of reach.py, by group: each a name and its steps (reach.py's docstring lists them)."""


def user_keys(*assignments):
    """The steps that give user keys 1, 2, ... the functions of ASSIGNMENTS ("A+B": A, then B)
    through the user area menu's Modify User Keys: each key cleared, its functions inserted
    with INSERT-TOOL. The menu closes on the toolbox."""
    steps = ["tools USER-AREA-MENU", "item More", "item Modify User Keys"]
    for n, functions in enumerate(assignments):
        if n:
            steps.append("place %d 0" % (n + 1))
        steps += ["item Clear Key", "item Enter Assignment"]
        for function in functions.split("+"):
            steps += ["entry INSERT TOOL", "tool " + function]
        steps.append("entry OK")
    return steps + ["item OK", "item OK"]


def simple_activity(name, row, icon=[]):
    """In the simple mode, after CREATE-ACTIVITY: the activity NAME without an icon, its first key
    a recorded message spelled "hi" (a key without a picture first gets one by the steps ICON),
    then the choice of the next key (an activity row of ROW keys)."""
    return ["type " + name, "entry OK", "item NO", "expect activity_edit.cpp kSimpleTypeMenu",
            "item Type of Message up", "item OK", "expect activity_edit.cpp kSimpleRecordMenu",
            "item OK"] + icon + ["type hi", "entry OK", "expect activity_edit.cpp kSimpleModifyMenu",
            "item Choose next", "expect activity_edit.cpp kChoiceMenu%d" % row]


def overlay_rows(locations, row):
    """User area 1 replaced by the blank overlay of LOCATIONS keys, whose activity row has ROW
    keys; an activity made and modified there, in the full and in the simple mode."""
    return (["tools USER-AREA-MENU", "item Replace User Area", "item First Words", "expect sqps.cpp kProgramMenu",
             "item BLANK", "item Load Blank %d " % locations, "item YES", "type replace", "entry OK", "item OK"] +
            user_keys("MODIFY-ACTIVITY", "CREATE-ACTIVITY") +
            ["tools CREATE-ACTIVITY", "type Zebra", "entry OK", "item NO", "expect activity_edit.cpp kEditMenu%d" % row,
             "item OK", "tools MODIFY-ACTIVITY", "expect activity_manager.cpp kMgrMenu%d" % row, "item Cancel",
             "simple", "key F1", "expect activity_manager.cpp kMgrShortMenu%d" % row, "item Cancel", "key F2"] +
            simple_activity("Yak", row, ["item SMILEYS", "place 0 0"]))


# The store menu's item that opens the message's text entry.
SPELL = "item Spell Message or Define Key Function"


def store_tool(column, tool):
    """Store mode on the sequence "family" + the key of COLUMN of row 2 (Setup on its last key),
    the message's text entry, INSERT TOOL, the tool TOOL."""
    return ["place 2 4", "setup 2 %d" % column, SPELL, "entry INSERT TOOL", "tool " + tool]


# The text entry's OK and the Store menu's OK: the key is stored.
STORED = ["entry OK", "item OK"]

# The user area menu's Expand User Area or Page, area 1 expanded to the next size, not its
# pages; the user area menu closed on the toolbox.
EXPAND = ["tools USER-AREA-MENU", "item Expand User Area or Page", "item Expand User Area", "item First Words",
          "item OK", "item NO", "key Return", "item OK", "item OK"]

# The reminder list's New Reminder "Tea" on 5 January (the device's date: the calendar's cell at
# row 1, column 3) at 9:01 (the clock shows 9:00), its repeat and sound pickers left as they are.
NEW_REMINDER = ["tools REMINDERS-MENU", "item New Reminder", "type Tea", "key Return", "place 1 3", "item 9", "item :",
                "item 0", "item 1", "item OK"]

GROUPS = {
    # Store mode: the key context menu's Setup on the start screen's "yes" key (a single icon
    # that begins no longer sequence) opens the store menu; its "Spell Message or Define Key
    # Function" the text entry, whose INSERT TOOL opens the tool picker, and the tools ACTIVATE
    # KEY, OUTPUT MACRO, ROLL DICE and SMART PUNCTUATION their own pickers (a tool chosen and its
    # picker cancelled leave the text entry open for the next one). With the simple toolbox
    # chosen first, Setup leads through the short store screens instead: the type of message,
    # the recording (Recorded Speech), and after Computer Speech, no icon and a word the key's
    # own screen.
    "store": [
        # ACTIVATE KEY asks for the key size (45), then the key on a grid of that size (its
        # first cell, which the trace does not draw as an item).
        ("full", ["setup 1 4", "expect store_mode.cpp kStoreMenu",
                  SPELL, "entry INSERT TOOL", "expect store_tools.cpp kToolMenu",
                  "tool ACTIVATE-KEY", "expect store_tools.cpp kKeySizeMenu",
                  "item 45", "expect store_tools.cpp kKeyGridMenu",
                  "tap 45 190", "entry INSERT TOOL", "tool OUTPUT-MACRO", "expect store_tools.cpp kMacroMenu",
                  "item Cancel", "entry INSERT TOOL", "tool ROLL-DICE", "expect function.cpp kDiceMenu",
                  "item Cancel", "entry INSERT TOOL", "tool SMART-PUNCTUATION", "expect store_tools.cpp kPunctuationMenu",
                  # The key chosen in the key grid put ACTIVATE-KEY (88) into the message.
                  r"traced ^tools insert function 88 length [1-9]"]),
        ("simple", ["simple GOTO-HOME", "setup 1 4", "expect store_mode.cpp kTypeItems",
                    "item Type of Message up", "item OK", "expect store_mode.cpp kRecordItems",
                    "item Cancel", "setup 1 4", "item OK", "item SMILEYS", "place 0 0", "entry OK",
                    "expect store_mode.cpp kKeyItems"]),
        # The activity row: "family man" stored with ASSIGN-ACTIVITY-KEYS (the tool picker's
        # first page) and pressed, the row's second key picked: it is an activity place; Assign
        # Key As stepped makes it a tool. "family woman" stored with MODIFY-ACTIVITY (third
        # page); the simple toolbox (which keeps the store's simple mode) and Home; "family
        # woman" opens the short activity manager. Its Cancel, then Setup on the row's first
        # key: the simple editor's type of message (OK), its message (Return), Choose Next Key.
        ("activity row", store_tool(5, "ASSIGN-ACTIVITY-KEYS") + STORED + [
            "place 2 4", "place 2 5", "place 0 1", "expect activity_tools.cpp kPlaceMenuTab",
            "item Assign Key As up", "expect activity_tools.cpp kToolMenuTab",
            "item Cancel"] + store_tool(6, "MODIFY-ACTIVITY") + STORED + [
            "simple GOTO-HOME", "place 2 4", "place 2 6", "expect activity_manager.cpp kMgrShortMenu9",
            "item Cancel", "setup 0 0", "item OK", "key Return", "item Choose next key to define",
            "expect activity_edit.cpp kChoiceMenu9"]),
    ],

    # Key and page editing.
    "editing": [
        # The page editor's "Store Category Prompt" on a page made with CREATE-PAGE.
        ("category prompt", ["tools CREATE-PAGE", "type Test", "key Return", "item OK", "place 2 2",
                             "item Store Category Prompt",
                             "expect pageedit.cpp kCategoryPromptKindMenu"]),
        # The three forms of the simple key editor: the simple toolbox, the Core page (the second
        # of the Page Menu's list), Setup on its key "I"; the type's up arrow makes it a
        # recorded message.
        ("simple key editor", ["simple PAGE-MENU", "item Core", "setup 0 0", "expect pageedit.cpp kSimpleTypeItems",
                               "item Type of Message up", "item OK", "expect pageedit.cpp kSimpleRecordItems",
                               "item OK", "key Return", "expect pageedit.cpp kSimpleModifyItems"]),
        # The icon keyboard's key editor: a key of a new page made to hold ASSIGN-CORE-KEYS (the
        # page editor's "Spell Message or Define Key Function", the text entry's INSERT TOOL and
        # the tool), then that key and the icon key "I".
        ("core key", ["tools CREATE-PAGE", "type Test", "key Return", "item OK", "place 2 2", SPELL,
                      "entry INSERT TOOL", "tool ASSIGN-CORE-KEYS", "key Return", "item OK", "tools PAGE-MENU",
                      "item Test", "place 2 2", "place 1 0", "expect corekeys.cpp kAssignMenu"]),
        # The toolbox's Import Icons with a picture on a USB disk: the import menu and the
        # category chooser of the imported icon.
        ("import icons", ["holds usb apple.png", "tools TRANSFER-MEMORY-MENU", "item Import Icons", "item Select All",
                          "item OK", "expect imprtico_menu.cpp kAskMenu",
                          "item OK", "expect iconcats_chooser.cpp kCatsMenu"]),
        # A key of a page made with CREATE-PAGE set to recorded speech: the recording panel.
        ("recording", ["tools CREATE-PAGE", "type Rec", "key Return", "item OK", "place 0 0",
                       "item Type of Message up", "item Record Message", "expect Digspch_panel.cpp kPanel"]),
        # The user area menu's forms.
        ("user area", ["tools USER-AREA-MENU", "item More", "expect areamenu.cpp kSecondMenu",
                       "item More", "expect areamenu.cpp kUserAreaMenu"]),
        ("copy pages", ["tools USER-AREA-MENU", "item Copy Pages/Activities", "expect page_transfer.cpp kCopyMenu"]),
        ("templates", ["tools USER-AREA-MENU", "item Templates", "expect areamenu.cpp kTemplateMenu"]),
        ("expand", ["tools USER-AREA-MENU", "item Expand User Area or Page", "expect overlay.cpp kExpandMenu",
                    "item Expand User Area", "item First Words", "expect overlay.cpp kSizeMenu"]),
    ],

    # Scenes, scene pictures, files and notebooks.
    "files": [
        ("scene", ["tools MODIFY-PAGE", "item Core", "place 1 1", "item Change Scene",
                   "expect pagescene.cpp kSceneSettingsMenu",
                   "item Choose Scene", "expect pagescene.cpp kScenePictureMenu"]),
        ("scene import", ["holds usb lawn.bmp", "tools MODIFY-PAGE", "item Core", "place 1 1", "item Change Scene",
                          "item Import Scenes", "item Select All", "item OK",
                          "expect vscene_import.cpp kSceneOptionsMenu"]),
        ("simple scene", ["simple PAGE-MENU", "item Core", "setup 1 1", "item OK", "item FOOD", "place 0 0",
                          "key Return", "item Change Scene", "expect pagescene.cpp kScenePictureForm",
                          "item Choose Scene", "place 0 0", "item OK", "item OK", "expect pagescene.cpp kSceneSizeForm"]),
        ("file options", ["holds usb lawn.bmp", "tools FILE-ORGANIZER", "item Copy File", "item Advanced",
                          "expect filebrws.cpp kAdvancedMenu"]),
        ("notebooks", ["tools NOTEBOOK-MENU", "item New Notebook", "type Shopping", "key Return",
                       "tools NOTEBOOK-MENU", "item Open Notebook", "expect notebook_menu.cpp kNotebookChooserMenu"]),
    ],

    # Speech, output, prediction and masking.
    "speech": [
        # The synthesizer switched in the speech menu: its menu shows that synthesizer's items
        # (the speech server's also on a device without the server).
        ("synthesizer", ["tools SPEECH-MENU", "item Synthesizer up", "item OK", "tools SPEECH-MENU",
                         "expect voice_menu.cpp kSapiMenu"]),
        ("speech server", ["tools SPEECH-MENU", "item Synthesizer up", "item Synthesizer up", "item OK",
                           "tools SPEECH-MENU",
                           "expect voice_menu.cpp kAcapelaMenu"]),
        # OUTPUT-MENU opens on the USB output; its Output Method steps up to IrDA and on to
        # infrared (the Bluetooth output is skipped without the Bluetooth module), whose
        # advanced settings follow.
        ("output methods", ["tools OUTPUT-MENU", "expect menu_output.cpp kUsbMenu",
                            "item Output Method up", "expect menu_output.cpp kIrdaMenu",
                            "item Output Method up", "expect menu_output.cpp kInfraredMenu"]),
        ("infrared", ["tools OUTPUT-MENU", "item Output Method up", "item Output Method up", "item Output Method up",
                      "item Advanced Settings",
                      "expect ir_menus.cpp kIrAdvancedMenu"]),
        # Start letters typed for the prediction dictionary's review.
        ("review", ["tools WORD-PREDICT-MENU", "item Set Up Word Prediction", "item REVIEW TO DISPLAY", "type th",
                    "key Return",
                    "expect wp_menu.cpp kReviewMenu"]),
        # Masking turned on in the masking menu's advanced options: the masking screen's menu.
        # Masking on the fly shows the pages; a tap above the keys opens its menu.
        ("masking", ["tools ZIRERURURI-DIVEVAV-MENU", "item Advanced Options", "item Zirerururi Divevav up", "item OK",
                     "item Go To Masking On The Fly", "tap 486 100", "expect divevav_menu.cpp kDivevavOnTheFlyMenu"]),
        # The details of a sequence set: user keys made CAPS-LOCK and CTRL; with both on as the
        # masking menu opens, its sequence sets menu offers a set's details.
        ("sequence set", user_keys("CAPS-LOCK", "CTRL") + [
            "key F1", "key F2", "tools ZIRERURURI-DIVEVAV-MENU", "item Save As Sequence Set", "type Trip",
            "key Return", "item Advanced Options", "item Use Sequence Sets...", "item Sequence Set Details",
            "item Trip", "expect seqset_report.cpp kDetailsMenu"]),
        # Add A Word of the prediction set-up on a German device: the word type menu's
        # Adjective asks the kind of adjective. On a French device a conjugated verb form asks
        # the tense, and the imperative asks its person.
        ("german adjective", ["language 1", "tools WORD-PREDICT-MENU", "place 3 1", "place 1 1", "type blorkig",
                              "key Return", "expect german_entry.cpp kGerWordTypeMenu",
                              "place 1 3", "expect german_entry.cpp kGerAdjectiveTypeMenu"]),
        ("french imperative", ["language 2", "tools WORD-PREDICT-MENU", "place 3 1", "place 1 1", "type likez",
                               "key Return", "expect french_menu.cpp kWordTypeMenu",
                               "place 2 0", "expect french_menu.cpp kTenseMenu",
                               "place 3 3", "expect french_menu.cpp kImperativePersonMenu"]),
        # The word index's search, with results and without.
        ("word index", ["tools RAVU-ZERAV", "type morning", "key Return", "expect ravu_search.cpp kRavuResultMenu"]),
        ("word index none", ["tools RAVU-ZERAV", "type zzqx", "key Return", "expect ravu_search.cpp kRavuResultMenu"]),
    ],

    # Forms that show only after a mode or a value has changed.
    "modes": [
        # Shift and Ctrl latched by a user key before TRANSFER-MEMORY-MENU (the debugging menu)
        # or MAINT-MENU (the vocabulary programs' menu and what lies behind it).
        ("debugging", user_keys("SHIFT+CTRL+TRANSFER-MEMORY-MENU", "SHIFT+CTRL+MAINT-MENU") + [
            "key F1", "expect menu_debug.cpp kDebugMenu", "item Cancel",
            "key F2", "expect menu_debug.cpp kSqpMenu", "item Advanced", "expect menu_debug.cpp kAdvancedSqpMenu",
            "item Resize", "expect menu_debug.cpp kResizeMenu", "item Shrink ALL", "expect menu_debug.cpp kPageSizeMenu",
        ]),
        # User keys holding what no key of the first vocabulary holds: MID-SEQ-CATEGORY (the
        # partial sequence "family", ended with the status strip's OK), and CTRL latched before
        # STORE-CORE, the themed store (a theme icon, then the sequence "yes").
        ("user key stores", user_keys("MID-SEQ-CATEGORY", "CTRL+STORE-CORE") + [
            "tools GOTO-HOME", "key F1", "place 2 4", "tap 662 104", "expect store_erase.cpp kMidMenu",
            "key Escape", "tools GOTO-HOME", "key F2", "place 2 4", "place 1 4", "tap 662 104",
            "expect store_mode.cpp kThemedMenu"]),
        # A contact added from the dial pad, then edited from its phone book.
        ("contact", ["tools PHONE-DIAL-PAD", "item 5", "item 5", "item Add Contact", "entry OK", "type Ann", "entry OK",
                     "item Contacts", "item Edit Contact", "item Ann", "expect phone_screens.cpp kContactEditMenu"]),
        # The simple mode (SIMPLE-TOOLBOX) with user keys holding the menus its toolbox leaves out.
        ("simple", user_keys("MAINT-MENU", "DYNAMIC-ACTIVITY-MENU", "CREATE-ACTIVITY") + [
            "simple", "key F1", "expect menu_maint.cpp kSimpleMaintMenu", "item Cancel",
            "key F2", "expect menu_vocab.cpp kDynamicSimpleMenu", "item Cancel", "key F3",
        ] + simple_activity("Zebra", 9)),
        ("rows of 10", overlay_rows(60, 10)),
        ("rows of 12", overlay_rows(84, 12)),
        # The device without icon sequences (NoSequicon in TL.INI: no menu changes it), whose
        # toolbox is NoSeqToolbox.mti.
        ("no icon sequences", ["setting NoSequicon 1", "tools REVIEW-VOCAB-MENU", "expect menu_vocab.cpp kReviewPagesMenu",
                               "item Cancel", "tools FEEDBACK-MENU", "expect menu_feedback.cpp kFeedbackSimpleMenu"]),
        ("no sequences user area", ["setting NoSequicon 1", "tools USER-AREA-MENU", "expect areamenu.cpp kNoSeqUserAreaMenu",
                                    "item More", "item More", "expect areamenu.cpp kNoSeqUserAreaMenu"]),
        ("no sequences copy", ["setting NoSequicon 1", "tools USER-AREA-MENU", "item Copy Pages",
                               "expect page_transfer.cpp kCopyMenu"]),
        ("no sequences transfer", ["setting NoSequicon 1", "tools TRANSFER-MEMORY-MENU",
                                   "expect mti_menu.cpp kTransferMenuNoSeq",
                                   "item Save Pages", "expect mti_menu.cpp kSaveMenuNoSeq"]),
    ],

    # The calculator, the hardware diagnostics, the Bluetooth board, reminders and the mouse.
    "devices": [
        # The calculator's Scientific Calculator key in the 5 x 9 layout; the user area expanded
        # to 6 x 10 and then to 7 x 12 (the calculator keeps the last of the two calculators used).
        ("calculator", ["tools CALCULATOR", "item Scientific Calculator", "expect calculator.cpp kCalcScientific1Menu",
                        "key Escape"] + EXPAND + ["tools CALCULATOR", "expect calculator.cpp kCalcScientific7Menu",
                        "item Basic Calculator", "expect calculator.cpp kCalcBasic7Menu",
                        "key Escape"] + EXPAND + ["tools CALCULATOR", "expect calculator.cpp kCalcBasic5Menu",
                        "item Scientific Calculator", "expect calculator.cpp kCalcScientific5Menu"]),
        # MAINT-MENU's Hardware Diagnostics and each test, left by its Cancel.
        ("diagnostics", ["tools MAINT-MENU", "item Hardware Diagnostics", "item Touchscreen Test",
                         "expect diag_tests.cpp kTouchMenu",
                         "item Cancel", "item Switch Test", "expect diag_tests.cpp kSwitchMenu",
                         "item Cancel", "item Serial Test", "expect diag_tests.cpp kSerialMenu",
                         "item Cancel", "item Speech/Amp Test", "expect diag_speech.cpp kSpeechMenu",
                         "item Cancel", "item LCD Color Match Test", "expect diag_tests.cpp kLcdMenu",
                         "item Cancel", "item Phone Test", "expect diag.cpp kPhoneMenu",
                         "item Cancel", "item Tracker Test", "expect diag_tests.cpp kTrackerMenu"]),
        # On the Bluetooth board (without a Bluetooth module answering) the diagnostics offer the
        # Bluetooth Menu and the Bluetooth Test Menu.
        ("bluetooth board", ["board bluetooth", "tools MAINT-MENU", "item Hardware Diagnostics",
                             "expect diag.cpp kDiagBtMenu",
                             "item BlueTooth Menu", "expect bt_menus.cpp kBtMenu",
                             "item Cancel", "item Bluetooth Test Menu", "expect bt_menus.cpp kTestMenu"]),
        # REMINDERS-MENU's New Reminder and its pickers (the date is a tap on the day), Edit
        # Reminder on it, the list's OK; the clock moves past 9:01 and the reminder's alert
        # shows. Dismiss, then the access method 1 Switch Step Scan, Row/Column: the list in the
        # scanning layout.
        ("reminders", NEW_REMINDER + ["expect reminders_pickers.cpp kReminderRepeatMenu",
                                      "item OK", "expect reminders_pickers.cpp kReminderSoundMenu",
                                      "item OK", "item Edit Reminder", "expect reminders_edit.cpp kReminderEditMenu",
                                      "item Cancel", "item OK", "wait 90000",
                                      "expect reminders_sched.cpp kReminderAlertMenu",
                                      "item Dismiss", "tools ACCESS-METHOD-MENU", "item Choose Different Access Method",
                                      "item 1 Switch", "item 1 Switch Step Scan, Row/Column", "item OK",
                                      "tools REMINDERS-MENU",
                                      "expect reminders_screens.cpp kReminderListForcedMenu"]),
        # Store mode's tool picker, third page: each mouse tool asks for its argument (Cancel goes
        # back to the text entry). The text entry's Escape and the Store menu's Cancel;
        # OUTPUT-MENU's Calibrate Mouse.
        ("mouse", store_tool(5, "MOUSE-MOVE") + ["expect mouse_menus.cpp kMouseMoveMenu",
                  "item Cancel", "entry INSERT TOOL", "tool MOUSE-SET", "expect mouse_menus.cpp kMouseSettingMenu",
                  "item Cancel", "entry INSERT TOOL", "tool MOUSE-BUTTON", "expect mouse_menus.cpp kMouseButtonMenu",
                  "item Cancel", "entry INSERT TOOL", "tool MOUSE-GO", "expect mouse_menus.cpp kMouseGoMenu",
                  "item Cancel", "key Escape", "item Cancel", "tools OUTPUT-MENU", "item Calibrate Mouse",
                  "expect mouse_menus.cpp kCalibrateMenu"]),
    ],
}
