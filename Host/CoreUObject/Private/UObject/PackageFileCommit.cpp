#include "PackageFileCommit.h"

#include "GenericPlatform/GenericPlatformFile.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformFileManager.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "PackageFormat.h"
#include "Templates/UniquePtr.h"
#include "UObject/Linker.h"

namespace UE::CoreUObject::Private
{
	namespace
	{
		/** The system's text for the error of the call that just failed. */
		FString LastSystemError()
		{
			TCHAR Reason[256];
			return FPlatformMisc::GetSystemErrorMessage(Reason, UE_ARRAY_COUNT(Reason), 0);
		}

		bool IsDecimal(const FString& Text)
		{
			if (Text.IsEmpty())
			{
				return false;
			}
			for (int32 Index = 0; Index < Text.Len(); ++Index)
			{
				const TCHAR Char = Text[Index];
				if (Char < TEXT('0') || Char > TEXT('9'))
				{
					return false;
				}
			}
			return true;
		}

		bool IsHexDigits(const FString& Text, int32 Count)
		{
			if (Text.Len() != Count)
			{
				return false;
			}
			for (int32 Index = 0; Index < Text.Len(); ++Index)
			{
				const TCHAR Char = Text[Index];
				const bool bHex = (Char >= TEXT('0') && Char <= TEXT('9')) || (Char >= TEXT('a') && Char <= TEXT('f'));
				if (!bHex)
				{
					return false;
				}
			}
			return true;
		}

		/**
		 * Whether Leaf is a temporary of one of FinalLeaves whose writer is gone: "<final>.<pid>-<n>.tmp"
		 * of a process that no longer runs, or "<final>.tmp" as builds before process ids left them.
		 */
		bool IsStaleTemporaryOf(const FString& Leaf, const TArray<FString>& FinalLeaves)
		{
			if (!Leaf.EndsWith(TEXT(".tmp")))
			{
				return false;
			}
			for (const FString& Final : FinalLeaves)
			{
				if (!Leaf.StartsWith(Final + TEXT(".")))
				{
					continue;
				}
				const FString Writer = Leaf.Mid(Final.Len() + 1).LeftChop(4);
				if (Writer.IsEmpty())
				{
					return true;
				}
				FString ProcessId, Number;
				if (Writer.Split(TEXT("-"), &ProcessId, &Number) && IsDecimal(ProcessId) && IsDecimal(Number) && ProcessId.Len() < 10)
				{
					return !FPlatformProcess::IsApplicationRunning(static_cast<uint32>(FCString::Atoi64(*ProcessId)));
				}
			}
			return false;
		}

		/** Whether Leaf is a sidecar of the package with base name BaseName: "<Base>.ubulk" or "<Base>.<16 hex digits>.ubulk". */
		bool IsSidecarOf(const FString& Leaf, const FString& BaseName)
		{
			if (Leaf.Equals(BaseName + TEXT(".ubulk"), ESearchCase::CaseSensitive))
			{
				return true;
			}
			const FString Prefix = BaseName + TEXT(".");
			return Leaf.StartsWith(Prefix, ESearchCase::CaseSensitive) && Leaf.EndsWith(TEXT(".ubulk"), ESearchCase::CaseSensitive) && IsHexDigits(Leaf.Mid(Prefix.Len()).LeftChop(6), 16);
		}

		/**
		 * Deletes the package's sidecars that neither it nor its sibling of the other package
		 * extension names, and the temporaries of either whose writer is gone.
		 */
		void DeleteLeftovers(const FString& PackageFilename)
		{
			IFileManager& FileManager = IFileManager::Get();
			const FString Directory = FPaths::GetPath(PackageFilename);
			const FString BaseName = FPaths::GetBaseFilename(PackageFilename);
			const FString BasePath = Directory / BaseName;
			TArray<FString> Named;
			for (const TCHAR* Extension : {TEXT(".uasset"), TEXT(".umap")})
			{
				const FString Sibling = BasePath + Extension;
				if (FileManager.FileExists(*Sibling))
				{
					Named.Add(FPaths::GetCleanFilename(FLinker::FindSidecarFilename(Sibling)));
				}
			}
			const TArray<FString> FinalLeaves = {BaseName + TEXT(".uasset"), BaseName + TEXT(".umap"), BaseName + TEXT(".ubulk")};
			TArray<FString> Leaves;
			FileManager.FindFiles(Leaves, *(BasePath + TEXT(".*")), true, false);
			for (const FString& Leaf : Leaves)
			{
				const bool bOrphanSidecar = IsSidecarOf(Leaf, BaseName) && !Named.Contains(Leaf);
				if (bOrphanSidecar || IsStaleTemporaryOf(Leaf, FinalLeaves))
				{
					FileManager.Delete(*(Directory / Leaf), false, true, true);
				}
			}
		}
	}

	bool CommitPackageFiles(const FPackageFilesToCommit& Files, FString& OutError)
	{
		IFileManager& FileManager = IFileManager::Get();
		const FString Directory = FPaths::GetPath(Files.PackageFilename);
		// Concurrent saves of one package, in threads or processes, commit one at a time; the last one wins whole.
		TUniquePtr<IFileLock> Lock(FPlatformFileManager::Get().GetPlatformFile().LockDirectory(*Directory));
		if (!Lock)
		{
			OutError = FString::Printf(TEXT("cannot lock %s: %s"), *Directory, *LastSystemError());
			return false;
		}
		const FString ReplacedSidecar = FLinker::FindSidecarFilename(Files.PackageFilename);
		// The sidecar goes first: until the package is renamed, the old package still names the old sidecar.
		if (!Files.SidecarFilename.IsEmpty() && !FileManager.Move(*Files.SidecarFilename, *Files.SidecarTemporary, true, true, false, true))
		{
			OutError = FString::Printf(TEXT("cannot replace %s: %s"), *Files.SidecarFilename, *LastSystemError());
			return false;
		}
		if (!FileManager.Move(*Files.PackageFilename, *Files.PackageTemporary, true, true, false, true))
		{
			OutError = FString::Printf(TEXT("cannot replace %s: %s"), *Files.PackageFilename, *LastSystemError());
			if (!Files.SidecarFilename.IsEmpty() && Files.SidecarFilename != ReplacedSidecar)
			{
				FileManager.Delete(*Files.SidecarFilename, false, true, true);
			}
			return false;
		}
		if (!ReplacedSidecar.IsEmpty() && ReplacedSidecar != Files.SidecarFilename)
		{
			FileManager.Delete(*ReplacedSidecar, false, true, true);
		}
		DeleteLeftovers(Files.PackageFilename);
		return true;
	}
}
