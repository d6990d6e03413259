#include "EditorScript.h"

#include "CommandOptions.h"
#include "CommandTable.h"
#include "ConsoleCommands.h"
#include "EditorScriptContentAssets.h"
#include "EditorScriptDialogs.h"
#include "EditorScriptFile.h"
#include "EditorScriptMigrate.h"
#include "EditorScriptPlace.h"
#include "EditorScriptSave.h"
#include "EditorScriptWindows.h"
#include "Components/SkeletalMeshComponent.h"
#include "Components/StaticMeshComponent.h"
#include "DetailLayoutBuilder.h"
#include "Editor/EditorEngine.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "Framework/Application/SlateApplication.h"
#include "Tests/SlateTestDriver.h"
#include "Widgets/SWindow.h"
#include "EngineUtils.h"
#include "GameFramework/Actor.h"
#include "GameFramework/Info.h"
#include "HeadlessDetailsView.h"
#include "LogErrorWatch.h"
#include "MapCommands.h"
#include "MeshAssets.h"
#include "Misc/PackageName.h"
#include "Selection.h"
#include "SubdivComponent.h"
#include "ToolMenus.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <cstdio>

namespace
{
	/** What a script holds, printed after the usage. */
	const char* const ScriptActionsHelp =
		"One action a line (# starts a comment; \"quoted text\" is one word):\n"
		"  spawn LABEL skeletal|static MESH|/Game/Path/Mesh.Mesh...   spawn-legacy LABEL   attach-subdiv LABEL   actors\n"
		"  select LABEL...|none   menu NAME   run MENU ENTRY   details LABEL   undo   redo   exec COMMAND\n"
		"  content-folders VIRTUAL_PATH...|none   content-assets /Game/Path/Name.Name...|none   (the content browser's selection)\n"
		"  file-dialog PATH|cancel   message-box ok|yes|no|cancel|...   (the next dialog's answer)\n"
		"  place ASSET LABEL      drops an asset (/Game/Path/Name.Name) into the level through the actor factories\n"
		"  save                   the level's map (/Game/Maps/ScriptLevel) and every changed package\n"
		"  windows                every open window's widget tree\n"
		"  window [TITLE]         one window's widget tree (the newest without a title)\n"
		"  set LABEL VALUE        a spin box, text box, check box (on|off), file path picker or asset picker of the window,\n"
		"                         by its label (or its type, as SFilePathPicker, when it has none)\n"
		"  click LABEL            a button of the window\n"
		"  close [TITLE]          closes the window\n"
		"  when window TITLE      the indented lines after it answer the next modal window, which must\n"
		"                         carry TITLE; put it before the line that opens the window\n"
		"The first action that fails (or logs an error) stops the script with its line number and exit status 1.\n"
		"The script runs in the level an earlier script saved (/Game/Maps/ScriptLevel), or in a new one when there is none.\n";

	void PrintLine(const FString& Line)
	{
		std::fprintf(stdout, "%s\n", TCHAR_TO_UTF8(*Line));
	}

	FString Quoted(const FText& Text)
	{
		return FString::Printf(TEXT("\"%s\""), *Text.ToString());
	}

	/** Runs one script against one editor level; each action returns false with OutError when it cannot run. */
	class FEditorScriptRunner
	{
	public:
		explicit FEditorScriptRunner(UWorld& InWorld)
			: World(&InWorld)
		{
			World->SetFlags(RF_Public | RF_Standalone);
			InstallDialogEcho();
			// The level is the editor's world, the one editor actions such as a bake's swap work on.
			GEditor->GetEditorWorldContext().SetCurrentWorld(World);
		}
		~FEditorScriptRunner()
		{
			ResetDialogEcho();
			EditorScriptContentAssets::Reset();
			if (GEditor)
			{
				GEditor->GetSelectedActors()->DeselectAll();
				GEditor->GetEditorWorldContext().SetCurrentWorld(nullptr);
			}
			CloseMap(World);
		}

		bool RunLine(const TArray<FString>& Words, FString& OutError)
		{
			const FString& Action = Words[0];
			const TArray<FString> Rest(Words.GetData() + 1, Words.Num() - 1);
			using FAction = bool (FEditorScriptRunner::*)(const TArray<FString>&, FString&);
			static const TPair<const TCHAR*, FAction> Actions[] = {
				{TEXT("spawn"), &FEditorScriptRunner::Spawn},
				{TEXT("spawn-legacy"), &FEditorScriptRunner::SpawnLegacy},
				{TEXT("attach-subdiv"), &FEditorScriptRunner::AttachSubdiv},
				{TEXT("actors"), &FEditorScriptRunner::PrintActors},
				{TEXT("select"), &FEditorScriptRunner::Select},
				{TEXT("menu"), &FEditorScriptRunner::PrintMenu},
				{TEXT("run"), &FEditorScriptRunner::RunEntry},
				{TEXT("details"), &FEditorScriptRunner::PrintDetails},
				{TEXT("undo"), &FEditorScriptRunner::Undo},
				{TEXT("redo"), &FEditorScriptRunner::Redo},
				{TEXT("windows"), &FEditorScriptRunner::PrintWindows},
				{TEXT("migrate"), &FEditorScriptRunner::Migrate},
				{TEXT("file-dialog"), &FEditorScriptRunner::RunAction<&AnswerNextFileDialog>},
				{TEXT("content-folders"), &FEditorScriptRunner::RunAction<&SelectContentFolders>},
				{TEXT("content-assets"), &FEditorScriptRunner::RunAction<&EditorScriptContentAssets::Select>},
				{TEXT("message-box"), &FEditorScriptRunner::RunAction<&AnswerNextMessageBox>},
				{TEXT("window"), &FEditorScriptRunner::RunAction<&EditorScriptWindows::PrintWindow>},
				{TEXT("set"), &FEditorScriptRunner::RunAction<&EditorScriptWindows::SetValue>},
				{TEXT("click"), &FEditorScriptRunner::RunAction<&EditorScriptWindows::Click>},
				{TEXT("close"), &FEditorScriptRunner::RunAction<&EditorScriptWindows::Close>},
				{TEXT("save"), &FEditorScriptRunner::Save},
				{TEXT("exec"), &FEditorScriptRunner::Exec},
				{TEXT("place"), &FEditorScriptRunner::Place},
			};
			for (const TPair<const TCHAR*, FAction>& Entry : Actions)
			{
				if (Action == Entry.Key)
				{
					return (this->*Entry.Value)(Rest, OutError);
				}
			}
			OutError = FString::Printf(TEXT("unknown action '%s'"), *Action);
			return false;
		}

	private:
		bool Save(const TArray<FString>& Args, FString& OutError) { return SaveEditorScriptPackages(*World, Args, OutError); }
		bool Place(const TArray<FString>& Args, FString& OutError) { return PlaceEditorScriptAsset(*World, Args, OutError); }

		/** exec COMMAND: a console command in the editor level, as the editor's console runs it. */
		bool Exec(const TArray<FString>& Args, FString& OutError)
		{
			const FString Command = FString::Join(Args, TEXT(" "));
			if (Args.IsEmpty() || RunConsoleCommands({Command}, World) != 0)
			{
				OutError = Args.IsEmpty() ? FString(TEXT("usage: exec COMMAND")) : FString::Printf(TEXT("'%s' failed"), *Command);
				return false;
			}
			return true;
		}

		/** spawn LABEL skeletal|static MESH...: an actor showing one mesh component per named mesh; a name reused is the same mesh. */
		bool Spawn(const TArray<FString>& Args, FString& OutError)
		{
			if (Args.Num() < 3 || (Args[1] != TEXT("skeletal") && Args[1] != TEXT("static")))
			{
				OutError = TEXT("usage: spawn LABEL skeletal|static MESH [MESH ...]");
				return false;
			}
			if (FindActor(Args[0]))
			{
				OutError = FString::Printf(TEXT("an actor named '%s' already exists"), *Args[0]);
				return false;
			}
			const bool bSkeletal = Args[1] == TEXT("skeletal");
			for (int32 Index = 2; Index < Args.Num(); ++Index)
			{
				if (!(bSkeletal ? static_cast<UObject*>(FindOrMakeMesh<USkeletalMesh>(Args[Index])) : FindOrMakeMesh<UStaticMesh>(Args[Index])))
				{
					OutError = FString::Printf(TEXT("no %s mesh '%s'"), *Args[1], *Args[Index]);
					return false;
				}
			}
			AActor* Actor = World->SpawnActor(AActor::StaticClass());
			Actor->SetActorLabel(Args[0]);
			for (int32 Index = 2; Index < Args.Num(); ++Index)
			{
				USceneComponent* Component = nullptr;
				if (bSkeletal)
				{
					USkeletalMeshComponent* Skeletal = NewObject<USkeletalMeshComponent>(Actor, NAME_None, RF_Transactional);
					Skeletal->SetSkeletalMeshAsset(FindOrMakeMesh<USkeletalMesh>(Args[Index]));
					Component = Skeletal;
				}
				else
				{
					UStaticMeshComponent* Static = NewObject<UStaticMeshComponent>(Actor, NAME_None, RF_Transactional);
					Static->SetStaticMesh(FindOrMakeMesh<UStaticMesh>(Args[Index]));
					Component = Static;
				}
				if (Actor->GetRootComponent())
				{
					Component->SetupAttachment(Actor->GetRootComponent());
				}
				else
				{
					Actor->SetRootComponent(Component);
				}
				Component->RegisterComponent();
			}
			return true;
		}

		/** spawn-legacy LABEL: a plain actor rooted at a sourceless subdivision component, as Alembic surfaces were once placed. */
		bool SpawnLegacy(const TArray<FString>& Args, FString& OutError)
		{
			if (Args.Num() != 1)
			{
				OutError = TEXT("usage: spawn-legacy LABEL");
				return false;
			}
			if (FindActor(Args[0]))
			{
				OutError = FString::Printf(TEXT("an actor named '%s' already exists"), *Args[0]);
				return false;
			}
			AActor* Actor = World->SpawnActor(AActor::StaticClass());
			Actor->SetActorLabel(Args[0]);
			USubdivComponent* Component = NewObject<USubdivComponent>(Actor, NAME_None, RF_Transactional);
			Actor->SetRootComponent(Component);
			Component->RegisterComponent();
			return true;
		}

		/** actors: every actor of the level with a label, its class and whether it is selected. */
		bool PrintActors(const TArray<FString>& Args, FString& OutError)
		{
			if (!Args.IsEmpty())
			{
				OutError = TEXT("usage: actors");
				return false;
			}
			PrintLine(TEXT("actors"));
			for (AActor* Actor : TActorRange<AActor>(World))
			{
				// The level's own info actors are not the script's to list.
				if (Actor && !Actor->IsA<AInfo>())
				{
					PrintLine(FString::Printf(TEXT("  %s %s%s"), *Actor->GetActorLabel(), *Actor->GetClass()->GetName(),
						GEditor->GetSelectedActors()->IsSelected(Actor) ? TEXT(" selected") : TEXT("")));
				}
			}
			return true;
		}

		/** attach-subdiv LABEL: a subdivision component attached to the actor's root, as the world subsystem attaches one. */
		bool AttachSubdiv(const TArray<FString>& Args, FString& OutError)
		{
			AActor* Actor = FindOnlyActorArgument(Args, TEXT("attach-subdiv"), OutError);
			if (!Actor)
			{
				return false;
			}
			USubdivComponent* Component = NewObject<USubdivComponent>(Actor, NAME_None, RF_Transactional);
			Component->AttachToComponent(Actor->GetRootComponent(), FAttachmentTransformRules::KeepRelativeTransform);
			return true;
		}

		/** select LABEL... | select none: the level selection, in the order named, as one batch. */
		bool Select(const TArray<FString>& Args, FString& OutError)
		{
			TArray<AActor*> Actors;
			const bool bNone = Args.Num() == 1 && Args[0] == TEXT("none");
			for (int32 Index = 0; Index < Args.Num() && !bNone; ++Index)
			{
				AActor* Actor = FindActor(Args[Index]);
				if (!Actor)
				{
					OutError = FString::Printf(TEXT("no actor named '%s'"), *Args[Index]);
					return false;
				}
				Actors.Add(Actor);
			}
			USelection* Selection = GEditor->GetSelectedActors();
			Selection->BeginBatchSelectOperation();
			Selection->DeselectAll();
			for (AActor* Actor : Actors)
			{
				Selection->Select(Actor);
			}
			Selection->EndBatchSelectOperation();
			return true;
		}

		/** menu NAME: every section and entry as the menu shows them now. */
		bool PrintMenu(const TArray<FString>& Args, FString& OutError)
		{
			// A menu is listed as it would open on the script's selection, or on none.
			FToolMenuContext Context;
			FString ContextError;
			EditorScriptContentAssets::MakeMenuContext(Args.IsEmpty() ? FString() : Args[0], Context, ContextError);
			UToolMenu* Menu = GenerateMenu(Args, 1, Context, OutError);
			EditorScriptContentAssets::ReleaseMenuContext();
			if (!Menu)
			{
				return false;
			}
			PrintLine(FString::Printf(TEXT("menu %s"), *Args[0]));
			for (const FToolMenuSection& Section : Menu->Sections)
			{
				PrintLine(FString::Printf(TEXT("  section %s %s"), *Section.Name.ToString(), *Quoted(Section.Label.Get(FText::GetEmpty()))));
				for (const FToolMenuEntry& Entry : Section.Blocks)
				{
					const FSlateIcon Icon = Entry.Icon.Get(FSlateIcon());
					PrintLine(FString::Printf(TEXT("    %s %s %s icon=%s tooltip=%s"), *Entry.Name.ToString(), *Quoted(Entry.Label.Get(FText::GetEmpty())),
						Entry.CanExecute(Menu->Context) ? TEXT("enabled") : TEXT("disabled"),
						Icon.IsSet() ? *FString::Printf(TEXT("%s:%s"), *Icon.GetStyleSetName().ToString(), *Icon.GetStyleName().ToString()) : TEXT("none"),
						*Quoted(Entry.ToolTip.Get(FText::GetEmpty()))));
				}
			}
			return true;
		}

		/** run MENU ENTRY: the entry's action, as a click would run it. */
		bool RunEntry(const TArray<FString>& Args, FString& OutError)
		{
			// An entry runs on what its menu opens on; one whose menu needs a selection the script did not make is refused.
			FToolMenuContext Context;
			if (Args.Num() == 2 && !EditorScriptContentAssets::MakeMenuContext(Args[0], Context, OutError))
			{
				return false;
			}
			const bool bRan = RunEntryIn(Args, Context, OutError);
			EditorScriptContentAssets::ReleaseMenuContext();
			return bRan;
		}

		bool RunEntryIn(const TArray<FString>& Args, const FToolMenuContext& Context, FString& OutError)
		{
			UToolMenu* Menu = GenerateMenu(Args, 2, Context, OutError);
			if (!Menu)
			{
				return false;
			}
			for (const FToolMenuSection& Section : Menu->Sections)
			{
				if (const FToolMenuEntry* Entry = Section.FindEntry(*Args[1]))
				{
					if (!Entry->CanExecute(Menu->Context))
					{
						OutError = FString::Printf(TEXT("'%s' is disabled: %s"), *Args[1], *Entry->ToolTip.Get(FText::GetEmpty()).ToString());
						return false;
					}
					if (!Entry->Execute(Menu->Context))
					{
						OutError = FString::Printf(TEXT("'%s' has no action"), *Args[1]);
						return false;
					}
					PrintLine(FString::Printf(TEXT("ran %s"), *Args[1]));
					return true;
				}
			}
			OutError = FString::Printf(TEXT("menu '%s' has no entry '%s'"), *Args[0], *Args[1]);
			return false;
		}

		/** details LABEL: the details panel of the actor's root component, category by category. */
		bool PrintDetails(const TArray<FString>& Args, FString& OutError)
		{
			AActor* Actor = FindOnlyActorArgument(Args, TEXT("details"), OutError);
			if (!Actor)
			{
				return false;
			}
			const TSharedRef<FHeadlessDetailsView> View = MakeShared<FHeadlessDetailsView>();
			View->SetObjects({Actor->GetRootComponent()});
			PrintLine(FString::Printf(TEXT("details %s"), *Args[0]));
			for (const FRecordedDetailCategory& Category : View->GetCategories())
			{
				PrintLine(FString::Printf(TEXT("  category %s %s"), *Category.Name.ToString(), *Quoted(Category.DisplayName)));
				for (const FName& RowName : Category.RowNames)
				{
					const FRecordedDetailRow* Row = View->FindRow(RowName);
					const bool bAdvanced = Row && Row->Location == EPropertyLocation::Advanced;
					PrintLine(FString::Printf(TEXT("    %s%s"), *RowName.ToString(), bAdvanced ? TEXT(" (advanced)") : TEXT("")));
				}
			}
			return true;
		}

		/** undo: the newest editor step not yet undone. */
		bool Undo(const TArray<FString>& Args, FString& OutError)
		{
			const FText Description = GEditor->GetTransactionBuffer().GetUndoDescription();
			if (!Args.IsEmpty() || !GEditor->UndoTransaction())
			{
				OutError = Args.IsEmpty() ? FString(TEXT("nothing to undo")) : FString(TEXT("usage: undo"));
				return false;
			}
			PrintLine(FString::Printf(TEXT("undid %s"), *Quoted(Description)));
			return true;
		}

		/** redo: the oldest undone editor step. */
		bool Redo(const TArray<FString>& Args, FString& OutError)
		{
			if (!Args.IsEmpty() || !GEditor->RedoTransaction())
			{
				OutError = Args.IsEmpty() ? FString(TEXT("nothing to redo")) : FString(TEXT("usage: redo"));
				return false;
			}
			PrintLine(TEXT("redid"));
			return true;
		}

		/** windows: the widget tree of every open window. */
		bool PrintWindows(const TArray<FString>& Args, FString& OutError)
		{
			if (!Args.IsEmpty())
			{
				OutError = TEXT("usage: windows");
				return false;
			}
			const TArray<TSharedRef<SWindow>> Windows = FSlateApplication::Get().GetAllWindows();
			PrintLine(FString::Printf(TEXT("windows %d"), Windows.Num()));
			for (const TSharedRef<SWindow>& Window : Windows)
			{
				std::fputs(TCHAR_TO_UTF8(*FSlateTestDriver::DescribeWidgetTree(Window)), stdout);
			}
			return true;
		}

		bool Migrate(const TArray<FString>& Args, FString& OutError) { return RunMigrateScriptAction(Args, OutError); }

		UToolMenu* GenerateMenu(const TArray<FString>& Args, int32 NumArgs, const FToolMenuContext& Context, FString& OutError)
		{
			if (Args.Num() != NumArgs)
			{
				OutError = NumArgs == 1 ? TEXT("usage: menu NAME") : TEXT("usage: run MENU ENTRY");
				return nullptr;
			}
			UToolMenu* Menu = UToolMenus::Get()->GenerateMenu(*Args[0], Context);
			if (!Menu)
			{
				OutError = FString::Printf(TEXT("no menu named '%s'"), *Args[0]);
			}
			return Menu;
		}

		/** Runs an action whose body lives outside the runner. */
		template <bool (*Action)(const TArray<FString>&, FString&)>
		bool RunAction(const TArray<FString>& Args, FString& OutError)
		{
			return Action(Args, OutError);
		}

		/** The actor named by the one argument of Action, when it exists and has a root component. */
		AActor* FindOnlyActorArgument(const TArray<FString>& Args, const TCHAR* Action, FString& OutError) const
		{
			if (Args.Num() != 1)
			{
				OutError = FString::Printf(TEXT("usage: %s LABEL"), Action);
				return nullptr;
			}
			AActor* Actor = FindActor(Args[0]);
			if (!Actor || !Actor->GetRootComponent())
			{
				OutError = FString::Printf(TEXT("no actor named '%s'"), *Args[0]);
				return nullptr;
			}
			return Actor;
		}

		AActor* FindActor(const FString& Label) const
		{
			for (AActor* Actor : TActorRange<AActor>(World))
			{
				if (Actor && Actor->GetActorLabel() == Label)
				{
					return Actor;
				}
			}
			return nullptr;
		}

		template <typename MeshType>
		MeshType* FindOrMakeMesh(const FString& Name)
		{
			// An object path names a saved mesh of the project.
			if (Name.StartsWith(TEXT("/")))
			{
				return LoadObject<MeshType>(nullptr, *Name);
			}
			UPackage* Package = CreatePackage(*(FString(TEXT("/Game/ScriptMeshes/")) + Name));
			if (MeshType* Existing = FindObject<MeshType>(Package, *Name))
			{
				return Existing;
			}
			// A new asset is unsaved work, as one made in the editor is.
			MeshType* Mesh = NewObject<MeshType>(Package, FName(*Name), RF_Public);
			Mesh->MarkPackageDirty();
			return Mesh;
		}

		UWorld* World = nullptr;
	};

	/**
	 * Reads "editor --script FILE|-": the script as typed, and its absolute path or "-" for standard input; false with
	 * the reason on stderr.
	 */
	bool ParseEditorScriptArgs(const TArray<FString>& Args, FString& OutTyped, FString& OutSource)
	{
		FCommandOptions Options;
		if (!Options.Parse("editor", Args, {{TEXT("--script"), true}}, 0) || !Options.Require(TEXT("--script")))
		{
			PrintCommandUsage(TEXT("editor"), ScriptActionsHelp);
			return false;
		}
		OutTyped = *Options.Find(TEXT("--script"));
		OutSource = OutTyped;
		return OutTyped == TEXT("-") || Options.ReadUserPath(TEXT("--script"), OutSource);
	}

	/**
	 * The level a script runs in: the project's script level as an earlier script saved it, opened as the editor opens a
	 * map, so this script adds to it; a new empty one when there is none. Null, with the reason on stderr, when the saved
	 * one cannot be opened.
	 */
	UWorld* OpenScriptLevel()
	{
		// The level is a map of the project, so save writes it where the editor would.
		const FString PackageName = GetEditorScriptLevelName();
		if (FPackageName::DoesPackageExist(PackageName))
		{
			return OpenMap(PackageName);
		}
		return UWorld::CreateWorld(EWorldType::Editor, false, TEXT("ScriptLevel"), CreatePackage(*PackageName));
	}

	/** Runs one line; an error the log reports while it runs (an unanswered window, a refused cook) fails it too. */
	bool RunWatchedLine(FEditorScriptRunner& Runner, const TArray<FString>& Words, FString& OutError)
	{
		const FLogErrorWatch LogErrors;
		const bool bRan = Runner.RunLine(Words, OutError);
		if (bRan && LogErrors.GetNumErrors() > 0)
		{
			OutError = LogErrors.GetFirstError();
			return false;
		}
		return bRan;
	}
} // namespace

FString GetEditorScriptLevelName()
{
	return TEXT("/Game/Maps/ScriptLevel");
}

bool CheckEditorScriptArgs(const TArray<FString>& Args)
{
	FString Typed;
	FString Source;
	return ParseEditorScriptArgs(Args, Typed, Source);
}

int32 RunEditorScript(const TArray<FString>& Args)
{
	FString Typed;
	FString Source;
	if (!ParseEditorScriptArgs(Args, Typed, Source))
	{
		return 2;
	}
	TArray<FString> Lines;
	FString ReadError;
	if (!ReadEditorScript(Source, Lines, ReadError))
	{
		std::fprintf(stderr, "corvane editor: cannot run the script '%s': %s\n", TCHAR_TO_UTF8(*Typed), TCHAR_TO_UTF8(*ReadError));
		return 2;
	}
	UWorld* Level = OpenScriptLevel();
	if (!Level)
	{
		return 1;
	}
	FEditorScriptRunner Runner(*Level);
	FEditorScriptWindowBlocks WindowBlocks;
	const auto RunLine = [&Runner](const TArray<FString>& Words, FString& OutError) { return RunWatchedLine(Runner, Words, OutError); };
	for (int32 Index = 0; Index < Lines.Num(); ++Index)
	{
		const TArray<FString> Words = EditorScriptWindows::SplitWords(Lines[Index]);
		if (Words.IsEmpty() || Words[0].StartsWith(TEXT("#")))
		{
			continue;
		}
		FString Error;
		if (Words[0] == TEXT("when"))
		{
			const int32 HeaderLine = Index;
			Index = WindowBlocks.Queue(Lines, Index, Words, RunLine, Error) - 1;
			if (!Error.IsEmpty())
			{
				std::fprintf(stderr, "line %d: %s\n", HeaderLine + 1, TCHAR_TO_UTF8(*Error));
				return 1;
			}
			continue;
		}
		const bool bRan = RunWatchedLine(Runner, Words, Error);
		// A failure inside a window's block is reported before the line that opened the window.
		if (!WindowBlocks.GetError().IsEmpty())
		{
			std::fprintf(stderr, "%s\n", TCHAR_TO_UTF8(*WindowBlocks.GetError()));
			return 1;
		}
		if (!bRan)
		{
			std::fprintf(stderr, "line %d: %s\n", Index + 1, TCHAR_TO_UTF8(*Error));
			return 1;
		}
	}
	FString Unanswered;
	if (!WindowBlocks.AreAllAnswered(Unanswered))
	{
		std::fprintf(stderr, "%s\n", TCHAR_TO_UTF8(*Unanswered));
		return 1;
	}
	return 0;
}
