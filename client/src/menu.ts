/**
 * Menus the page makes: pop-up menus, window menu bars and the menus of its tray icons. Items,
 * submenus and menus are resources the host keeps for the page; one item may sit in several menus.
 *
 * @packageDocumentation
 */
import { invoke, Channel, Resource } from './core.js';
import type { Image } from './image.js';

/** The kinds of node the host knows. */
export type MenuKind = 'Menu' | 'MenuItem' | 'Check' | 'Icon' | 'Predefined' | 'Submenu';

/**
 * The items the desktop provides, with their own (Vietnamese) texts and actions: editing commands
 * on the page, maximising its window, ending the program, and a separator line.
 */
export type PredefinedKind = 'Separator' | 'Copy' | 'Cut' | 'Paste' | 'SelectAll' | 'Undo' | 'Redo' | 'Maximize' | 'Quit';

/** What a choice calls: the chosen item's id. */
export type MenuAction = (id: string) => void;

/** A position in physical pixels of a window's client area. */
export interface MenuPosition {
    x: number;
    y: number;
}

/** Options every item kind takes. */
export interface MenuItemOptions {
    /** What a choice reports; the host makes one up when absent. */
    id?: string;
    /** The text shown, as it stands (UTF-8, no mnemonics), at most 4096 bytes. */
    text: string;
    /** Whether the item can be chosen; `true` when absent. */
    enabled?: boolean;
    /** A key combination shown beside the text, e.g. `"CmdOrCtrl+Shift+K"` (shown only, not listened for). */
    accelerator?: string;
    /** Called with the item's id when it is chosen (the menu's own action is called too). */
    action?: MenuAction;
}

/** Options of a check item. */
export interface CheckMenuItemOptions extends MenuItemOptions {
    /** Whether the mark is set; `false` when absent. A choice flips it. */
    checked?: boolean;
}

/** Options of an item with an icon. */
export interface IconMenuItemOptions extends MenuItemOptions {
    /** The icon, shown before the text. */
    icon?: Image;
}

/** Options of a predefined item. */
export interface PredefinedMenuItemOptions {
    item: PredefinedKind;
    /**
     * Replaces the item's own text. `Quit` keeps its own ("Thoát"): a text for it is refused with
     * "the text of the predefined item `Quit` cannot be changed".
     */
    text?: string;
    id?: string;
}

/** What a menu or submenu may hold. */
export type MenuEntry = MenuItem | CheckMenuItem | IconMenuItem | PredefinedMenuItem | Submenu;

/** Options of a menu. */
export interface MenuOptions {
    id?: string;
    /** The items, in display order. */
    items?: MenuEntry[];
    /** Called with the id of any item chosen in this menu or its submenus. */
    action?: MenuAction;
}

/** Options of a submenu: a menu that sits in another menu under a text. */
export interface SubmenuOptions extends MenuOptions {
    text: string;
    enabled?: boolean;
}

interface Made {
    rid: number;
    id: string;
}

interface Described extends Made {
    kind: MenuKind;
}

async function make(kind: MenuKind, args: Record<string, unknown>, action?: MenuAction): Promise<Made> {
    const handler = action ? new Channel<string>(action) : undefined;
    return invoke<Made>('plugin:menu|new', { kind, ...args, ...(handler ? { handler } : {}) });
}

function rids(items: MenuEntry[] | undefined): number[] | undefined {
    return items?.map((i) => i.rid);
}

function nodeOf(d: Described): MenuEntry | Menu {
    switch (d.kind) {
        case 'Menu': return new Menu(d.rid, d.id);
        case 'Check': return new CheckMenuItem(d.rid, d.id);
        case 'Icon': return new IconMenuItem(d.rid, d.id);
        case 'Predefined': return new PredefinedMenuItem(d.rid, d.id);
        case 'Submenu': return new Submenu(d.rid, d.id);
        default: return new MenuItem(d.rid, d.id);
    }
}

/** What every node has: its resource id, its id and its kind. */
abstract class MenuNode extends Resource {
    /** The id a choice of this node reports. */
    readonly id: string;
    abstract readonly kind: MenuKind;

    /** @internal Made by the static `new` functions or read from the host. */
    constructor(rid: number, id: string) {
        super(rid);
        this.id = id;
    }
}

// The text and enabled state of a labelled node; a menu has neither.
const label = {
    text: (rid: number) => invoke<string>('plugin:menu|text', { rid }),
    setText: async (rid: number, text: string) => void (await invoke<null>('plugin:menu|set_text', { rid, text })),
    isEnabled: (rid: number) => invoke<boolean>('plugin:menu|is_enabled', { rid }),
    setEnabled: async (rid: number, enabled: boolean) =>
        void (await invoke<null>('plugin:menu|set_enabled', { rid, enabled })),
};

/** Items with a text and an enabled state. */
abstract class TextNode extends MenuNode {
    /** The shown text. @throws rejects with `"The resource id <id> is invalid."` after `close()`. */
    text(): Promise<string> {
        return label.text(this.rid);
    }
    /** Changes the shown text, wherever the item is shown. */
    setText(text: string): Promise<void> {
        return label.setText(this.rid, text);
    }
    /** Whether the item can be chosen. */
    isEnabled(): Promise<boolean> {
        return label.isEnabled(this.rid);
    }
    /** Lets the item be chosen, or greys it out, wherever it is shown. */
    setEnabled(enabled: boolean): Promise<void> {
        return label.setEnabled(this.rid, enabled);
    }
}

/** Items that show a key combination. */
abstract class ActionNode extends TextNode {
    /**
     * Shows a key combination beside the text, or none with `null`.
     *
     * @throws rejects with `"invalid accelerator `<text>`: <why>"` for a text it cannot read.
     */
    async setAccelerator(accelerator: string | null): Promise<void> {
        await invoke<null>('plugin:menu|set_accelerator', { rid: this.rid, accelerator });
    }
}

/** A plain item. */
export class MenuItem extends ActionNode {
    readonly kind = 'MenuItem' as const;
    /**
     * Makes an item.
     *
     * @throws rejects with an argument text for a text that is not UTF-8 or too long, or an
     *   accelerator it cannot read.
     */
    static async new(options: MenuItemOptions): Promise<MenuItem> {
        const { action, ...rest } = options;
        const m = await make('MenuItem', rest, action);
        return new MenuItem(m.rid, m.id);
    }
}

/** An item with a check mark that a choice flips. */
export class CheckMenuItem extends ActionNode {
    readonly kind = 'Check' as const;
    static async new(options: CheckMenuItemOptions): Promise<CheckMenuItem> {
        const { action, ...rest } = options;
        const m = await make('Check', rest, action);
        return new CheckMenuItem(m.rid, m.id);
    }
    isChecked(): Promise<boolean> {
        return invoke<boolean>('plugin:menu|is_checked', { rid: this.rid });
    }
    async setChecked(checked: boolean): Promise<void> {
        await invoke<null>('plugin:menu|set_checked', { rid: this.rid, checked });
    }
}

/** An item with an icon before its text. */
export class IconMenuItem extends ActionNode {
    readonly kind = 'Icon' as const;
    static async new(options: IconMenuItemOptions): Promise<IconMenuItem> {
        const { action, icon, ...rest } = options;
        const m = await make('Icon', { ...rest, ...(icon ? { icon: icon.rid } : {}) }, action);
        return new IconMenuItem(m.rid, m.id);
    }
    /** Replaces the icon, or removes it with `null`. */
    async setIcon(icon: Image | null): Promise<void> {
        await invoke<null>('plugin:menu|set_icon', { rid: this.rid, icon: icon ? icon.rid : null });
    }
}

/** An item the desktop provides. */
export class PredefinedMenuItem extends TextNode {
    readonly kind = 'Predefined' as const;
    /**
     * @throws rejects with `"the predefined item `<item>` is not supported on this platform"`
     *   for an item the desktop does not provide.
     */
    static async new(options: PredefinedMenuItemOptions): Promise<PredefinedMenuItem> {
        const m = await make('Predefined', { ...options });
        return new PredefinedMenuItem(m.rid, m.id);
    }
}

/** What menus and submenus share: their items. A menu has no text of its own; a submenu has. */
abstract class ItemsNode extends MenuNode {
    /** Adds items at the end. @throws rejects with `"a menu cannot hold itself"` for a loop. */
    async append(items: MenuEntry | MenuEntry[]): Promise<void> {
        await invoke<null>('plugin:menu|append', { rid: this.rid, items: rids([items].flat()) });
    }
    /** Adds items at the start. */
    async prepend(items: MenuEntry | MenuEntry[]): Promise<void> {
        await invoke<null>('plugin:menu|prepend', { rid: this.rid, items: rids([items].flat()) });
    }
    /** Adds items before position `position` (0 = first; the item count = the end). */
    async insert(items: MenuEntry | MenuEntry[], position: number): Promise<void> {
        await invoke<null>('plugin:menu|insert', { rid: this.rid, items: rids([items].flat()), position });
    }
    /** Takes an item out. @throws rejects with `"the item is not in this menu"`. */
    async remove(item: MenuEntry): Promise<void> {
        await invoke<null>('plugin:menu|remove', { rid: this.rid, item: item.rid });
    }
    /** Takes out the item at `position`; `null` when there is none. */
    async removeAt(position: number): Promise<MenuEntry | null> {
        const d = await invoke<Described | null>('plugin:menu|remove_at', { rid: this.rid, position });
        return d ? (nodeOf(d) as MenuEntry) : null;
    }
    /** The items, in display order. */
    async items(): Promise<MenuEntry[]> {
        const list = await invoke<Described[]>('plugin:menu|items', { rid: this.rid });
        return list.map((d) => nodeOf(d) as MenuEntry);
    }
    /** The first item with this id, searched through the submenus; `null` when none. */
    async get(id: string): Promise<MenuEntry | null> {
        const d = await invoke<Described | null>('plugin:menu|get', { rid: this.rid, id });
        return d ? (nodeOf(d) as MenuEntry) : null;
    }
    /**
     * Opens the menu over a window: at `at` (physical pixels of its client area) or, without it,
     * at the mouse pointer. Resolves once it is open; choices go to the actions.
     *
     * @param window - the window's label; the calling window when absent.
     * @throws rejects with `"the menu has no items"` for an empty menu, `"window not found"`.
     */
    async popup(at?: MenuPosition, window?: string): Promise<void> {
        await invoke<null>('plugin:menu|popup', { rid: this.rid, ...(at ? { at } : {}), ...(window ? { label: window } : {}) });
    }
}

/** A submenu: items under a text in another menu. */
export class Submenu extends ItemsNode {
    readonly kind = 'Submenu' as const;
    static async new(options: SubmenuOptions): Promise<Submenu> {
        const { action, items, ...rest } = options;
        const m = await make('Submenu', { ...rest, ...(items ? { items: rids(items) } : {}) }, action);
        return new Submenu(m.rid, m.id);
    }
    /** The text under which the submenu sits. */
    text(): Promise<string> {
        return label.text(this.rid);
    }
    /** Changes the text, wherever the submenu is shown. */
    setText(text: string): Promise<void> {
        return label.setText(this.rid, text);
    }
    /** Whether the submenu can be opened. */
    isEnabled(): Promise<boolean> {
        return label.isEnabled(this.rid);
    }
    /** Lets the submenu be opened, or greys it out. */
    setEnabled(enabled: boolean): Promise<void> {
        return label.setEnabled(this.rid, enabled);
    }
}

/** A menu: popped up, a window's menu bar or a tray icon's menu. */
export class Menu extends ItemsNode {
    readonly kind = 'Menu' as const;
    static async new(options: MenuOptions = {}): Promise<Menu> {
        const { action, items, ...rest } = options;
        const m = await make('Menu', { ...rest, ...(items ? { items: rids(items) } : {}) }, action);
        return new Menu(m.rid, m.id);
    }
    /** The desktop's default menu: "Tệp", "Chỉnh sửa" and "Cửa sổ" with predefined items. */
    static async default(action?: MenuAction): Promise<Menu> {
        const handler = action ? new Channel<string>(action) : undefined;
        const m = await invoke<Made>('plugin:menu|create_default', handler ? { handler } : {});
        return new Menu(m.rid, m.id);
    }
    /** Shows the menu as the bar of every window (`null`: removes the bars). */
    static async setAsAppMenu(menu: Menu | null): Promise<void> {
        await invoke<null>('plugin:menu|set_as_app_menu', { rid: menu ? menu.rid : null });
    }
    /** Shows this menu as the menu bar of a window (the calling one when `window` is absent). */
    async setAsWindowMenu(window?: string): Promise<void> {
        await invoke<null>('plugin:menu|set_as_window_menu', { rid: this.rid, ...(window ? { label: window } : {}) });
    }
}
