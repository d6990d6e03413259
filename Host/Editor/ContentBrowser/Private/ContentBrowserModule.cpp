/*
 * Provides a content browser with no screen. The module creates it at startup and destroys it at
 * shutdown. Both folder queries copy one shared selection list, which the test control replaces or
 * empties. Get checks that the browser exists, so it may only be called between startup and
 * shutdown.
 */
#include "ContentBrowserModule.h"

#include "Modules/ModuleManager.h"
#include "Tests/ContentBrowserTestControl.h"

namespace
{
	// A function-local static, so the selection outlives module shutdown and restart; shutdown
	// does not clear it.
	TArray<FString>& SelectedFolders()
	{
		static TArray<FString> Folders;
		return Folders;
	}

	/** A browser without a screen: the selection is what a test or the editor script made it. */
	class FHeadlessContentBrowser : public IContentBrowserSingleton
	{
	public:
		virtual void GetSelectedFolders(TArray<FString>& Folders) override
		{
			check(IsInGameThread());
			Folders = SelectedFolders();
		}

		virtual void GetSelectedPathViewFolders(TArray<FString>& Folders) override
		{
			check(IsInGameThread());
			Folders = SelectedFolders();
		}
	};
} // namespace

void FContentBrowserModule::StartupModule()
{
	ContentBrowserSingleton = MakeUnique<FHeadlessContentBrowser>();
}

void FContentBrowserModule::ShutdownModule()
{
	ContentBrowserSingleton.Reset();
}

IContentBrowserSingleton& FContentBrowserModule::Get() const
{
	check(ContentBrowserSingleton.IsValid());
	return *ContentBrowserSingleton;
}

void FContentBrowserTestControl::SetSelectedFolders(const TArray<FString>& VirtualPaths)
{
	SelectedFolders() = VirtualPaths;
}

void FContentBrowserTestControl::Reset()
{
	SelectedFolders().Empty();
}

IMPLEMENT_MODULE(FContentBrowserModule, ContentBrowser)
