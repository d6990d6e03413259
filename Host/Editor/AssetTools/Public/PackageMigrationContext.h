#pragma once

#include "CoreMinimal.h"
#include "Internationalization/Text.h"

class UPackage;

namespace UE::AssetTools
{
	/**
	 * What one migration knows and reports, handed to every listener of the asset tools' migration
	 * event at each step. The asset tools fill it as the migration advances; listeners read it and add
	 * messages to the migration's report. Game thread.
	 */
	struct ASSETTOOLS_API FPackageMigrationContext
	{
	public:
		/** The steps of a migration, in the order they are broadcast. */
		enum class EPackageMigrationStep : uint8
		{
			BeginMigration,
			PostAssetMigrationPackageDataCreated,
			PostExternalMigrationPackageDataCreated,
			PostExcludedDependenciesCreated,
			InTheWayPackagesMoved,
			InstancedPackagesCreated,
			InstancedPackagesLoaded,
			/** Every migrated package is in memory and its file written at its destination. */
			InstancedPackagesSaved,
			PostCleaningInstancedPackages,
			InTheWayPackagesRestored,
			EndMigration,
		};

		/** The root the destination content folder is mounted under ("/Game/" for a project) and that folder. */
		struct ASSETTOOLS_API FScopedMountPoint
		{
		public:
			/** RootPath as "/Name/"; ContentPath made full, ending with '/'. */
			FScopedMountPoint(const FString& InRootPath, const FString& InContentPath);

			const FString& GetRootPath() const { return RootPath; }
			const FString& GetContentPath() const { return ContentPath; }

		private:
			FString RootPath;
			FString ContentPath;
		};

		/** One migrated package: its name in this project, the package loaded for the migration and its file at the destination. */
		struct ASSETTOOLS_API FMigrationPackageData
		{
		public:
			FMigrationPackageData(const FString& InInstancedPackageName, const FString& InOriginalPackageName, const FString& InDestinationFilename);

			const FString& GetInstancedPackageName() const { return InstancedPackageName; }
			const FString& GetOriginalPackageName() const { return OriginalPackageName; }
			const FString& GetDestinationFilename() const { return DestinationFilename; }
			/** The package loaded for the migration, from the step its packages are loaded until they are cleaned; else null. */
			UPackage* GetInstancedPackage() const { return InstancedPackage; }

			/** Set by the migration when it loads and cleans the package (tests that build a context set it too). */
			void SetInstancedPackage(UPackage* InPackage) { InstancedPackage = InPackage; }

		private:
			FString InstancedPackageName;
			FString OriginalPackageName;
			FString DestinationFilename;
			UPackage* InstancedPackage = nullptr;
		};

		/** The kind of a report line, as the migration's report lists them. */
		enum class EMessageKind : uint8
		{
			Success,
			Warning,
			Error,
		};

		/** One line of the migration's report. */
		struct FMigrationMessage
		{
			EMessageKind Kind = EMessageKind::Success;
			FText Text;
		};

		explicit FPackageMigrationContext(FScopedMountPoint&& InMountPoint);

		EPackageMigrationStep GetCurrentStep() const { return CurrentStep; }
		const FScopedMountPoint& GetDestinationMountPoint() const { return DestinationMountPoint; }
		/** Every migrated package, in the order they were asked for. */
		const TArray<FMigrationPackageData>& GetMigrationPackagesData() const { return MigrationPackagesData; }
		TArray<FMigrationPackageData>& GetMigrationPackagesData() { return MigrationPackagesData; }

		/** Tells the user what was carried to the destination and where it is there. */
		void AddSucessfullMigrationMessage(const FText& InMessage);
		/** Tells the user that something may need more work to be complete at the destination. */
		void AddWarningMigrationMessage(const FText& InMessage);
		/** Tells the user that something could not be migrated. */
		void AddErrorMigrationMessage(const FText& InMessage);

		/** The report so far, in the order its lines were added. */
		const TArray<FMigrationMessage>& GetMigrationMessages() const { return Messages; }

		/** Advanced by the migration before each broadcast (tests that build a context set it too). */
		void SetCurrentStep(EPackageMigrationStep InStep) { CurrentStep = InStep; }
		void AddMigrationPackageData(FMigrationPackageData&& InData) { MigrationPackagesData.Add(MoveTemp(InData)); }

	private:
		EPackageMigrationStep CurrentStep = EPackageMigrationStep::BeginMigration;
		FScopedMountPoint DestinationMountPoint;
		TArray<FMigrationPackageData> MigrationPackagesData;
		TArray<FMigrationMessage> Messages;
	};
} // namespace UE::AssetTools
