/*
 * Keeps the editor's main frame as a weak reference to a Slate window that the Slate application
 * owns. It opens the window on request and reports it as the parent only while the application
 * still lists it. IsWindowInitialized is derived from GetParentWindow, so once the window closes,
 * CreateDefaultMainFrame opens a new one.
 */
#include "Interfaces/IMainFrameModule.h"

#include "Framework/Application/SlateApplication.h"
#include "Modules/ModuleManager.h"
#include "Widgets/SWindow.h"

namespace
{
	class FMainFrameModule : public IMainFrameModule
	{
	public:
		virtual void CreateDefaultMainFrame(const bool bStartImmersive, const bool bStartPIE) override
		{
			(void)bStartImmersive;
			(void)bStartPIE;
			// Both flags are ignored; without an initialised Slate application no window is made.
			if (IsWindowInitialized() || !FSlateApplication::IsInitialized())
			{
				return;
			}
			TSharedRef<SWindow> Window = SNew(SWindow).Title(FText::FromString(TEXT("Unreal Editor")));
			FSlateApplication::Get().AddWindow(Window);
			MainFrameWindow = Window;
		}

		virtual bool IsWindowInitialized() const override { return GetParentWindow().IsValid(); }

		virtual TSharedPtr<SWindow> GetParentWindow() const override
		{
			// A closed window is no longer open in the application, so it parents nothing.
			TSharedPtr<SWindow> Window = MainFrameWindow.Pin();
			if (!Window.IsValid() || !FSlateApplication::IsInitialized() || !FSlateApplication::Get().GetAllWindows().Contains(Window.ToSharedRef()))
			{
				return nullptr;
			}
			return Window;
		}

	private:
		// Weak, so this module does not keep a closed window alive.
		TWeakPtr<SWindow> MainFrameWindow;
	};
} // namespace

IMainFrameModule& IMainFrameModule::Get()
{
	// Loads the module on first use; LoadModuleChecked asserts when it cannot be loaded.
	return FModuleManager::LoadModuleChecked<IMainFrameModule>(TEXT("MainFrame"));
}

IMPLEMENT_MODULE(FMainFrameModule, MainFrame)
