/**
 * Paths with the rules of the computer the program runs on (`/` on Linux, `\` on Windows) and the
 * user's standard folders. The host does the work, so the answers are the system's own.
 *
 * @packageDocumentation
 */
import { invoke, NOT_DESKTOP } from './core.js';
import { bridgeInternals } from './internals.js';

/**
 * The standard folders. The `App*` folders are the platform's folder of that kind joined with the
 * program's identifier, `app.kelvaro.desktop`.
 */
export enum BaseDirectory {
    Audio = 1,
    Cache = 2,
    Config = 3,
    Data = 4,
    LocalData = 5,
    Document = 6,
    Download = 7,
    Picture = 8,
    Public = 9,
    Video = 10,
    Resource = 11,
    Temp = 12,
    AppConfig = 13,
    AppData = 14,
    AppLocalData = 15,
    AppCache = 16,
    AppLog = 17,
    Desktop = 18,
    Executable = 19,
    Font = 20,
    Home = 21,
    Runtime = 22,
    Template = 23,
}

/**
 * A standard folder, optionally joined with a relative path.
 *
 * @param directory - the folder.
 * @param path - a path inside it.
 * @returns the absolute path.
 * @throws the promise rejects with the host's text when the system has no such folder (it names
 *   the folder).
 */
export function resolveDirectory(directory: BaseDirectory, path?: string): Promise<string> {
    return invoke<string>('plugin:path|resolve_directory', path === undefined ? { directory } : { directory, path });
}

/** The user's music folder. @throws as {@link resolveDirectory}. */
export const audioDir = (): Promise<string> => resolveDirectory(BaseDirectory.Audio);
/** The user's cache folder. @throws as {@link resolveDirectory}. */
export const cacheDir = (): Promise<string> => resolveDirectory(BaseDirectory.Cache);
/** The user's configuration folder. @throws as {@link resolveDirectory}. */
export const configDir = (): Promise<string> => resolveDirectory(BaseDirectory.Config);
/** The user's data folder. @throws as {@link resolveDirectory}. */
export const dataDir = (): Promise<string> => resolveDirectory(BaseDirectory.Data);
/** The user's local (not roaming) data folder. @throws as {@link resolveDirectory}. */
export const localDataDir = (): Promise<string> => resolveDirectory(BaseDirectory.LocalData);
/** The user's documents folder. @throws as {@link resolveDirectory}. */
export const documentDir = (): Promise<string> => resolveDirectory(BaseDirectory.Document);
/** The user's downloads folder. @throws as {@link resolveDirectory}. */
export const downloadDir = (): Promise<string> => resolveDirectory(BaseDirectory.Download);
/** The user's pictures folder. @throws as {@link resolveDirectory}. */
export const pictureDir = (): Promise<string> => resolveDirectory(BaseDirectory.Picture);
/** The user's public (shared) folder. @throws as {@link resolveDirectory}. */
export const publicDir = (): Promise<string> => resolveDirectory(BaseDirectory.Public);
/** The user's videos folder. @throws as {@link resolveDirectory}. */
export const videoDir = (): Promise<string> => resolveDirectory(BaseDirectory.Video);
/** The program's resource folder. @throws as {@link resolveDirectory}. */
export const resourceDir = (): Promise<string> => resolveDirectory(BaseDirectory.Resource);
/** The system's folder for temporary files. @throws as {@link resolveDirectory}. */
export const tempDir = (): Promise<string> => resolveDirectory(BaseDirectory.Temp);
/** The program's configuration folder. @throws as {@link resolveDirectory}. */
export const appConfigDir = (): Promise<string> => resolveDirectory(BaseDirectory.AppConfig);
/** The program's data folder. @throws as {@link resolveDirectory}. */
export const appDataDir = (): Promise<string> => resolveDirectory(BaseDirectory.AppData);
/** The program's local data folder. @throws as {@link resolveDirectory}. */
export const appLocalDataDir = (): Promise<string> => resolveDirectory(BaseDirectory.AppLocalData);
/** The program's cache folder. @throws as {@link resolveDirectory}. */
export const appCacheDir = (): Promise<string> => resolveDirectory(BaseDirectory.AppCache);
/** The program's log folder. @throws as {@link resolveDirectory}. */
export const appLogDir = (): Promise<string> => resolveDirectory(BaseDirectory.AppLog);
/** The user's desktop folder. @throws as {@link resolveDirectory}. */
export const desktopDir = (): Promise<string> => resolveDirectory(BaseDirectory.Desktop);
/** The user's folder of executables. @throws as {@link resolveDirectory}. */
export const executableDir = (): Promise<string> => resolveDirectory(BaseDirectory.Executable);
/** The user's fonts folder. @throws as {@link resolveDirectory}. */
export const fontDir = (): Promise<string> => resolveDirectory(BaseDirectory.Font);
/** The user's home folder. @throws as {@link resolveDirectory}. */
export const homeDir = (): Promise<string> => resolveDirectory(BaseDirectory.Home);
/** The user's runtime folder. @throws as {@link resolveDirectory}. */
export const runtimeDir = (): Promise<string> => resolveDirectory(BaseDirectory.Runtime);
/** The user's templates folder. @throws as {@link resolveDirectory}. */
export const templateDir = (): Promise<string> => resolveDirectory(BaseDirectory.Template);

/**
 * Joins paths into one absolute path, with `.` and `..` resolved; a relative result is taken
 * against the program's working folder.
 *
 * @param paths - the paths, left to right; an absolute one starts afresh.
 */
export function resolve(...paths: string[]): Promise<string> {
    return invoke<string>('plugin:path|resolve', { paths });
}

/**
 * Joins paths with the system's separator.
 *
 * @param paths - the paths, left to right.
 */
export function join(...paths: string[]): Promise<string> {
    return invoke<string>('plugin:path|join', { paths });
}

/**
 * Removes `.` parts, resolves `..` parts and repeated separators.
 *
 * @param path - the path.
 */
export function normalize(path: string): Promise<string> {
    return invoke<string>('plugin:path|normalize', { path });
}

/**
 * The folder part of a path.
 *
 * @param path - the path.
 * @throws the promise rejects with the host's text when the path has no parent.
 */
export function dirname(path: string): Promise<string> {
    return invoke<string>('plugin:path|dirname', { path });
}

/**
 * The extension of a path's last part, without the dot.
 *
 * @param path - the path.
 * @throws the promise rejects with the host's text when there is no extension.
 */
export function extname(path: string): Promise<string> {
    return invoke<string>('plugin:path|extname', { path });
}

/**
 * The last part of a path.
 *
 * @param path - the path.
 * @param ext - an ending to cut off the result, such as `".txt"`.
 * @throws the promise rejects with the host's text when the path has no last part.
 */
export function basename(path: string, ext?: string): Promise<string> {
    return invoke<string>('plugin:path|basename', ext === undefined ? { path } : { path, ext });
}

/**
 * Whether a path is absolute by the system's rules.
 *
 * @param path - the path.
 */
export function isAbsolute(path: string): Promise<boolean> {
    return invoke<boolean>('plugin:path|is_absolute', { path });
}

function constants(): { sep: string; delimiter: string } {
    const value = bridgeInternals()?.plugins?.['path'] as { sep: string; delimiter: string } | undefined;
    if (!value) throw new Error(NOT_DESKTOP);
    return value;
}

/**
 * The system's path separator: `/` on Linux, `\` on Windows.
 *
 * @throws Error outside the desktop program.
 */
export function sep(): string {
    return constants().sep;
}

/**
 * The separator of path lists (as in `PATH`): `:` on Linux, `;` on Windows.
 *
 * @throws Error outside the desktop program.
 */
export function delimiter(): string {
    return constants().delimiter;
}
