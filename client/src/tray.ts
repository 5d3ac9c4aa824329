/**
 * Notification-area icons the page makes, with an optional menu. The program's own icons are not
 * the page's: no id reaches them.
 *
 * @packageDocumentation
 */
import { invoke, Channel, Resource } from './core.js';
import type { Image } from './image.js';
import type { Menu } from './menu.js';

/** A point on the desktop, physical pixels. */
export interface TrayPosition {
    x: number;
    y: number;
}

/** A pointer event on the icon. Clicks come as a "Down" then an "Up"; a double click adds a `DoubleClick`. */
export interface TrayIconEvent {
    type: 'Click' | 'DoubleClick' | 'Enter' | 'Move' | 'Leave';
    /** The icon's id. */
    id: string;
    /** The pointer. */
    position: TrayPosition;
    /** The icon on the desktop. */
    rect: { position: TrayPosition; size: { width: number; height: number } };
    /** Click and DoubleClick. */
    button?: 'Left' | 'Right' | 'Middle';
    /** Click only. */
    buttonState?: 'Down' | 'Up';
}

export interface TrayIconOptions {
    /** The icon's id; the host makes one up when absent. Ids of icons that exist are refused. */
    id?: string;
    /** The picture; the program's own icon when absent. */
    icon?: Image;
    menu?: Menu;
    tooltip?: string;
    title?: string;
    /** Whether a left click opens the menu too (a right press always does); `false` when absent. */
    showMenuOnLeftClick?: boolean;
    /** For systems that tint template images; no effect on this desktop. */
    iconAsTemplate?: boolean;
    /** Kept for systems that hand icons over as files; this desktop hands over pixels. */
    tempDirPath?: string;
    /** Receives the icon's pointer events. */
    action?: (event: TrayIconEvent) => void;
}

/** A notification-area icon. `close()` removes it; so does the end of the page or of the program. */
export class TrayIcon extends Resource {
    /** The icon's id. */
    readonly id: string;

    /** @internal Made by {@link TrayIcon.new} or {@link TrayIcon.getById}. */
    constructor(rid: number, id: string) {
        super(rid);
        this.id = id;
    }

    /**
     * Shows a new icon.
     *
     * @throws rejects with `"a tray icon with the id `<id>` already exists"`, with
     *   `"a page may show at most 16 tray icons"`, or with `"The resource id <id> is invalid."`
     *   for a closed image or menu.
     */
    static async new(options: TrayIconOptions = {}): Promise<TrayIcon> {
        const { action, icon, menu, ...rest } = options;
        const args: Record<string, unknown> = { ...rest };
        if (icon) args.icon = icon.rid;
        if (menu) args.menu = menu.rid;
        if (action) args.handler = new Channel<TrayIconEvent>(action);
        const made = await invoke<{ rid: number; id: string }>('plugin:tray|new', args);
        return new TrayIcon(made.rid, made.id);
    }

    /** This page's icon with the id; `null` when it has none (the program's icons are never found). */
    static async getById(id: string): Promise<TrayIcon | null> {
        const rid = await invoke<number | null>('plugin:tray|get_by_id', { id });
        return rid === null ? null : new TrayIcon(rid, id);
    }

    /** Removes this page's icon with the id. @throws rejects when the page has no such icon. */
    static async removeById(id: string): Promise<void> {
        await invoke<null>('plugin:tray|remove_by_id', { id });
    }

    /** Replaces the picture; `null` shows the program's own icon. */
    async setIcon(icon: Image | null): Promise<void> {
        await invoke<null>('plugin:tray|set_icon', { rid: this.rid, icon: icon ? icon.rid : null });
    }
    /** Replaces the menu; `null` removes it. */
    async setMenu(menu: Menu | null): Promise<void> {
        await invoke<null>('plugin:tray|set_menu', { rid: this.rid, menu: menu ? menu.rid : null });
    }
    async setTooltip(tooltip: string | null): Promise<void> {
        await invoke<null>('plugin:tray|set_tooltip', { rid: this.rid, tooltip });
    }
    async setTitle(title: string | null): Promise<void> {
        await invoke<null>('plugin:tray|set_title', { rid: this.rid, title });
    }
    /** Hides the icon from the notification area, or shows it again. */
    async setVisible(visible: boolean): Promise<void> {
        await invoke<null>('plugin:tray|set_visible', { rid: this.rid, visible });
    }
    async setShowMenuOnLeftClick(onLeft: boolean): Promise<void> {
        await invoke<null>('plugin:tray|set_show_menu_on_left_click', { rid: this.rid, onLeft });
    }
    /** No effect on this desktop. */
    async setIconAsTemplate(asTemplate: boolean): Promise<void> {
        await invoke<null>('plugin:tray|set_icon_as_template', { rid: this.rid, asTemplate });
    }
    /** Kept for systems that hand icons over as files. */
    async setTempDirPath(path: string | null): Promise<void> {
        await invoke<null>('plugin:tray|set_temp_dir_path', { rid: this.rid, path });
    }
}
