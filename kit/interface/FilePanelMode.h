// Whether a file panel opens files or saves one.
#pragma once

enum file_panel_mode {
	B_OPEN_PANEL,
	B_SAVE_PANEL,
};
