// A window with every control of the kit: a menu bar, text fields, a menu
// field, check boxes in a scroll view, boxes and picture buttons; the Save
// button opens the save panel and an alert reports its answer.
//
//   controls-demo              opens the window on the screen
//   controls-demo --headless DIR   renders it to DIR/controls-demo.png
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include <app/AppDefs.h>
#include <app/Message.h>
#include <interface/Alert.h>
#include <interface/Box.h>
#include <interface/CheckBox.h>
#include <interface/FilePanel.h>
#include <interface/InterfaceDefs.h>
#include <interface/Menu.h>
#include <interface/MenuBar.h>
#include <interface/MenuField.h>
#include <interface/MenuItem.h>
#include <interface/Picture.h>
#include <interface/PictureButton.h>
#include <interface/PopUpMenu.h>
#include <interface/ScrollView.h>
#include <interface/StringView.h>
#include <interface/TextControl.h>
#include <interface/TextView.h>
#include <interface/Window.h>
#include <server/DisplayServer.h>
#include <server/HeadlessBackend.h>

namespace {

// The Save menu item and the picture button both send this code, so one case in MessageReceived
// serves the two.
constexpr uint32 kMsgSave = FourCC("dSAV");
constexpr uint32 kMsgAbout = FourCC("dABT");

// Guards gDone, which the window's destructor sets while main may be waiting on gClosed.
std::mutex gLock;
std::condition_variable gClosed;
bool gDone = false;

// Builds all its controls in the constructor and answers their messages in MessageReceived. Its
// destructor is what lets main leave its wait, so the program lasts as long as the window does.
class DemoWindow : public BWindow {
public:
	DemoWindow()
	    : BWindow(BRect(100, 100, 499, 359), "Controls", B_TITLED_WINDOW, B_NOT_RESIZABLE)
	{
		BMenuBar* bar = new BMenuBar(Bounds(), "Main_MenuBar");
		BMenu* file = new BMenu("File");
		file->AddItem(new BMenuItem("Save As...", new BMessage(kMsgSave), 'S'));
		file->AddSeparatorItem();
		file->AddItem(new BMenuItem("Quit", new BMessage(B_QUIT_REQUESTED), 'Q'));
		bar->AddItem(file);
		BMenu* misc = new BMenu("Misc");
		misc->AddItem(new BMenuItem("About...", new BMessage(kMsgAbout)));
		bar->AddItem(misc);
		AddChild(bar);
		// The bar was created with the whole window's bounds, so its height is read only after it
		// has its menus and its parent. The + 1 is needed because a BRect includes its bottom
		// edge.
		float top = bar->Bounds().bottom + 1;

		BView* panel = new BView(
		    BRect(0, top, Bounds().right, Bounds().bottom), "panel", B_FOLLOW_ALL, B_WILL_DRAW);
		panel->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
		AddChild(panel);
		const char* labels[] = { "Name", "Company", "E-mail" };
		for (int i = 0; i < 3; i++) {
			float y = 10 + i * 26;
			panel->AddChild(new BStringView(BRect(10, y + 1, 70, y + 17), labels[i], labels[i]));
			// The visible label is the separate string view; the control's own label is just the
			// colon. The divider gives it 10 pixels, so the text starts at x = 80 in every row.
			BTextControl* field = new BTextControl(BRect(70, y, 240, y + 16), "", ":", "", nullptr);
			field->SetDivider(10);
			field->TextView()->SetMaxBytes(255);
			panel->AddChild(field);
		}
		BPopUpMenu* groups = new BPopUpMenu("Group");
		for (const char* group : { "Family", "Friends", "Work" })
			groups->AddItem(new BMenuItem(group, new BMessage(FourCC("dGRP"))));
		panel->AddChild(new BMenuField(BRect(10, 90, 240, 110), "groupMF", "Group", groups));

		BBox* box = new BBox(BRect(255, 10, 390, 150), "box");
		box->SetLabel("Fields");
		panel->AddChild(box);
		BView* column = new BView(BRect(10, 22, 95, 110), "targetview", B_FOLLOW_NONE, 0);
		column->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
		const char* fields[] = { "Name", "Nickname", "Company", "Address", "City", "State", "ZIP" };
		for (int i = 0; i < 7; i++) {
			BCheckBox* check
			    = new BCheckBox(BRect(0, i * 19, 20, i * 19 + 18), "checkbox", fields[i], nullptr);
			check->SetValue(B_CONTROL_ON);
			check->ResizeToPreferred();
			column->AddChild(check);
		}
		BScrollView* scroll
		    = new BScrollView("scrollview", column, B_FOLLOW_LEFT | B_FOLLOW_TOP, 0, false, true);
		box->AddChild(scroll);
		// Seven rows of 19 make 133, and the column is 88 high, so the largest offset is 133 - 88
		// = 45. There the last row, which ends at 132, is in view.
		scroll->ScrollBar(B_VERTICAL)->SetRange(0, 7 * 19 - 88);
		// An arrow moves one row; a page moves four rows (76), less than the 88 visible, so some
		// of the old rows stay in sight.
		scroll->ScrollBar(B_VERTICAL)->SetSteps(19, 76);

		BPicture off, on;
		// Both states get the same drawing on a different grey, 232 for off and 170 for on.
		// Recording needs a view attached to a window, so this must come after panel was added.
		for (auto [picture, shade] : { std::pair { &off, 232 }, std::pair { &on, 170 } }) {
			panel->BeginPicture(picture);
			panel->SetHighColor(make_color(uint8(shade), uint8(shade), uint8(shade)));
			panel->FillRect(BRect(0, 0, 15, 15));
			panel->SetHighColor(make_color(40, 110, 200));
			panel->FillRect(BRect(4, 4, 11, 11));
			panel->EndPicture();
		}
		panel->AddChild(
		    new BPictureButton(BRect(10, 130, 25, 145), "okpb", &off, &on, new BMessage(kMsgSave)));
	}

	~DemoWindow() override
	{
		// The panel goes before gDone is set, so main is not released while this delete is still
		// running.
		delete fPanel;
		std::lock_guard<std::mutex> guard(gLock);
		gDone = true;
		gClosed.notify_all();
	}

	void MessageReceived(BMessage* message) override
	{
		switch (message->what) {
		case kMsgSave:
			// Created at the first request and then reused. The messenger makes this window the
			// target, so the answer arrives here as B_SAVE_REQUESTED.
			if (fPanel == nullptr) {
				BMessenger self(this);
				fPanel = new BFilePanel(B_SAVE_PANEL, &self);
				fPanel->SetSaveText("Jane Doe");
			}
			fPanel->Show();
			break;
		// Only reports the chosen name; no file is written. Go(nullptr) does not wait for the
		// answer, so the window's thread carries on.
		case B_SAVE_REQUESTED: {
			std::string text = std::string("Save as \"") + message->GetString("name", "") + "\"?";
			(new BAlert("", text.c_str(), "OK"))->Go(nullptr);
			break;
		}
		case kMsgAbout:
			(new BAlert("", "A demonstration of the kit's controls.", "Close"))->Go(nullptr);
			break;
		default:
			BWindow::MessageReceived(message);
			break;
		}
	}

private:
	BFilePanel* fPanel = nullptr;
};

} // namespace

int
main(int argc, char** argv)
{
	// Needs exactly one argument after the option; with any other count the window opens on the
	// screen.
	bool headless = argc == 3 && strcmp(argv[1], "--headless") == 0;
	if (headless && DisplayServer::Default()->ConnectHeadless() == nullptr)
		return 1;
	if (!headless && DisplayServer::Default()->Connect() != B_OK) {
		fprintf(stderr, "controls-demo: %s\n", DisplayServer::Default()->ErrorText().c_str());
		return 1;
	}
	DemoWindow* window = new DemoWindow();
	window->Show();
	if (headless) {
		// The window is synced first and the server second, both before the pixels are read;
		// otherwise the PNG could miss drawing still under way.
		window->Sync();
		DisplayServer::Default()->Sync();
		HeadlessBackend* backend = DisplayServer::Default()->ConnectHeadless();
		std::string path = std::string(argv[2]) + "/controls-demo.png";
		status_t status = backend->WritePNG(window->_SurfaceToken(), path.c_str());
		// Quit must be called with the window locked. It comes after WritePNG, which still needs
		// the window's surface.
		if (window->Lock())
			window->Quit();
		return status == B_OK ? 0 : 1;
	}
	std::unique_lock<std::mutex> lock(gLock);
	// The predicate covers a window closed before main gets here: gDone is already true and the
	// wait returns at once.
	gClosed.wait(lock, [] { return gDone; });
	return 0;
}
